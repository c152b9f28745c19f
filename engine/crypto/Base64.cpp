/*
 * Converts between bytes and base64 text by moving 24-bit groups: three bytes in or out for four
 * characters of six bits each. Decoding looks characters up in a table built at compile time from
 * the encoding alphabet, so the two directions cannot disagree. A bad length, character or ending
 * makes decode return a failure and drop the bytes gathered so far.
 */
#include "engine/crypto/Base64.h"

#include <array>

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

}  // namespace

std::string Base64::encode(ByteView data) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = data.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte 0x4D gives indexes 19 and 16, so the
        // text is "TQ==".
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (rest == 2) n |= std::uint32_t{data[i + 1]} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

CryptoResult Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return CryptoResult::failure("base64 length is not a multiple of 4");
    std::size_t padding = 0;
    // The length is a multiple of 4 here, so non-empty text has a second-to-last character to look
    // at.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    Bytes out;
    out.reserve(text.size() / 4 * 3);
    // Only the trailing padding is left out; an '=' anywhere earlier is not in the table and fails
    // as an invalid character.
    const std::size_t dataChars = text.size() - padding;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        std::uint8_t v = kDecode[static_cast<unsigned char>(text[i])];
        if (v == kInvalid) {
            return CryptoResult::failure("invalid base64 character at " + std::to_string(i));
        }
        group = (group << 6) | v;
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    if (padding == 2) {
        // "xx==": 12 bits carry one byte, the low 4 must be zero.
        if (group & 0x0f) return CryptoResult::failure("non-canonical base64 ending");
        // For "TQ==" the group is 0x4D0, and shifting out the four spare bits leaves 0x4D.
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        // "xxx=": 18 bits carry two bytes, the low 2 must be zero.
        if (group & 0x03) return CryptoResult::failure("non-canonical base64 ending");
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return CryptoResult::success(std::move(out));
}

}  // namespace engine
