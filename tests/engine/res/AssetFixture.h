#pragma once
// A headless engine whose asset folder is a fresh temporary directory that the test fills.
// The folder sits one level down (<tmp>/assets) so tests can put files just outside it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/render/Image.h"
#include "engine/res/Resources.h"
#include "tests/support/EngineFixture.h"

namespace testsupport {

class AssetTest : public EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets().string();
        return c;
    }
    void SetUp() override {
        std::filesystem::create_directories(assets());
        EngineTest::SetUp();
    }

    std::filesystem::path assets() const { return root_.path() / "assets"; }
    std::filesystem::path outside() const { return root_.path(); }
    engine::Resources& res() { return engine().resources(); }

    // Writes a file under the asset folder (parents made as needed).
    void write(const std::string& rel, std::string_view content) { writeAt(assets() / rel, content); }
    static void writeAt(const std::filesystem::path& file, std::string_view content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(content.data(), std::streamsize(content.size()));
    }
    // A solid PNG of w x h pixels.
    void writePng(const std::string& rel, int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255) {
        engine::Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = img.pixel(x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        std::filesystem::create_directories((assets() / rel).parent_path());
        ASSERT_TRUE(engine::savePng(img, (assets() / rel).string()));
    }
    // A mono 16-bit PCM WAV of silence lasting `seconds` at 8000 Hz.
    void writeWav(const std::string& rel, double seconds) {
        const uint32_t rate = 8000, samples = uint32_t(seconds * rate), dataBytes = samples * 2;
        std::string w;
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(char((v >> (8 * i)) & 0xff)); };
        auto u16 = [&](uint16_t v) { w.push_back(char(v & 0xff)); w.push_back(char(v >> 8)); };
        w += "RIFF"; u32(36 + dataBytes); w += "WAVE";
        w += "fmt "; u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
        w += "data"; u32(dataBytes); w.append(dataBytes, '\0');
        write(rel, w);
    }

    TempDir root_;
};

}  // namespace testsupport
