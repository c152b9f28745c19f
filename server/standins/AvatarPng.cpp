/*
 * Hashes a seed to 64 bits, paints a 5x5 cell pattern from those bits and wraps the pixels by hand
 * into a PNG. The pixel rows go into stored deflate blocks, the blocks into a zlib stream, and the
 * stream into the IDAT chunk. chunk frames each part with its length and CRC, and put32 writes the
 * numbers high byte first. Only the CRC table is kept between calls, so the same seed and size
 * give the same bytes.
 */
#include "server/standins/AvatarPng.h"

#include <array>
#include <cstdint>
#include <vector>

namespace server::standins {

namespace {

std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and again on return lets a caller pass an earlier result as crc to
    // continue over more bytes; 0 starts afresh.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so those two are joined first.
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

}  // namespace

std::string avatarPng(std::string_view seed, int size) {
    if (size < 5) size = 5;
    if (size > 256) size = 256;
    // FNV-1a of the seed picks the colour and the pattern.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : seed) h = (h ^ c) * 1099511628211ull;
    const unsigned char fg[3] = {static_cast<unsigned char>(64 + (h & 127)), static_cast<unsigned char>(64 + ((h >> 7) & 127)),
                                 static_cast<unsigned char>(64 + ((h >> 14) & 127))};
    const unsigned char bg[3] = {240, 240, 240};
    auto on = [&](int cx, int cy) {
        int mx = cx < 3 ? cx : 4 - cx;  // mirrored left to right
        // The colour took bits 0 to 20, so the cells use bits 21 to 35, three per row. Cell (4, 2)
        // mirrors to column 0 and reads bit 21 + 6 + 0 = 27.
        return ((h >> (21 + cy * 3 + mx)) & 1) != 0;
    };

    std::string raw;  // filter byte 0, then RGB per row
    raw.reserve(static_cast<std::size_t>(size) * (size * 3 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            // Integer scaling from pixel to cell: at size 64, x = 12 gives 60 / 64 = 0 and x = 13
            // gives 65 / 64 = 1.
            const unsigned char* c = on(x * 5 / size, y * 5 / size) ? fg : bg;
            raw.append(reinterpret_cast<const char*>(c), 3);
        }
    }
    // zlib stream of stored blocks (at most 65535 bytes each) and the Adler-32 of the data.
    std::string z{"\x78\x01", 2};
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        // At size 256 raw holds 256 * 769 = 196864 bytes, which makes three full blocks and a last
        // one of 259.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xff));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xff));
        z.push_back(static_cast<char>((~n >> 8) & 0xff));
        z.append(raw, pos, n);
        pos += n;
        if (last) break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        // Reducing at each step keeps both sums below 65521, so b << 16 fits in 32 bits.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(size));
    put32(ihdr, static_cast<std::uint32_t>(size));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace server::standins
