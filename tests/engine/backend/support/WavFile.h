#pragma once
// Writes small PCM WAV files for sound tests (no binary fixtures in the tree).

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A sine tone of `seconds` at `rate` Hz, 16-bit signed, `channels` interleaved.
inline void writeWav(const std::string& path, double seconds, int rate = 22050, int channels = 1) {
    auto frames = uint32_t(std::lround(seconds * rate));
    std::vector<int16_t> samples(std::size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(i) * channels + c] = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
}

}  // namespace testsupport
