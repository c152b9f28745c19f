/*
 * Finds a PNG's size by loading the whole file into memory and walking its chunks, each made of a
 * length, a type, a body and a checksum. The first must be a valid IHDR, which gives the size; the
 * walk then needs an IDAT before IEND. Checksums are not compared and pixel data is not inflated.
 */
#include "engine/res/PngSize.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace engine {
namespace {
uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bit depths each colour type allows.
bool validDepth(int colorType, int depth) {
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}
}  // namespace

bool readPngSize(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 25 bytes make up a whole IHDR chunk: 4 of length, 4 of type, 13 of body and 4 of checksum.
    if (data.size() < 8 + 25 || std::memcmp(bytes, kSignature, 8) != 0) return false;

    std::size_t at = 8;
    bool first = true, sawData = false;
    while (at + 12 <= data.size()) {
        const uint32_t length = bigEndian(bytes + at);
        const unsigned char* type = bytes + at + 4;
        // The loop condition keeps this subtraction from wrapping below zero.
        if (length > data.size() - at - 12) return false;  // runs past the end: truncated
        const unsigned char* body = type + 4;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const uint32_t w = bigEndian(body), h = bigEndian(body + 4);
            // The limit is the largest value that fits the int results.
            if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
            if (!validDepth(body[9], body[8]) || body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
            // Set before the later chunks are checked, so the outputs may have changed even when
            // the answer is false.
            width = int(w);
            height = int(h);
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sawData;
        }
        // The 12 covers length, type and checksum: from 8, the 13-byte IHDR leads to 8 + 12 + 13 =
        // 33.
        at += 12 + length;
    }
    return false;
}

}  // namespace engine
