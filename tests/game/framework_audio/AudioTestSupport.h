#pragma once
// Shared fixture of the audio tests: a headless engine whose asset folder holds silent WAV files
// of known lengths, and readers for what the null sound device was asked to do.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace audiotest {

using Kind = engine::AudioRecord::Kind;

// A silent 16-bit mono WAV of that length.
inline void writeWav(const std::filesystem::path& file, double seconds) {
    std::filesystem::create_directories(file.parent_path());
    const uint32_t rate = 8000;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate + 0.5);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(0);
}

class AudioTest : public testsupport::EngineTest {
protected:
    // Effects: short 0.25 s, long 1 s, lottery_zhuan 2 s. Music: mh, jn, bgm_1, 3 s each.
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets_.str();
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        writeWav(assets_.path() / "Sources/eff_music/short.wav", 0.25);
        writeWav(assets_.path() / "Sources/eff_music/long.wav", 1.0);
        writeWav(assets_.path() / "Sources/eff_music/lottery_zhuan.wav", 2.0);
        for (const char* track : {"mh", "jn", "bgm_1"})
            writeWav(assets_.path() / "Sources/bg_music" / (std::string(track) + ".wav"), 3.0);
        EngineTest::SetUp();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    engine::NullAudioDevice& device() { return static_cast<engine::HeadlessBackend&>(engine().backend()).nullAudio(); }
    const std::vector<engine::AudioRecord>& records() { return device().records(); }
    std::vector<engine::AudioRecord> recordsOf(Kind kind) {
        std::vector<engine::AudioRecord> out;
        for (auto& r : records())
            if (r.kind == kind) out.push_back(r);
        return out;
    }
    std::vector<engine::AudioRecord> plays() { return recordsOf(Kind::Play); }
    std::vector<std::string> errorLines() const {
        std::vector<std::string> out;
        for (auto& r : log_.records())
            if (r.level == engine::LogLevel::Error) out.push_back(r.line);
        return out;
    }

    testsupport::TempDir assets_;
};

}  // namespace audiotest
