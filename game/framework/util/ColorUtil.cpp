/*
 * Turns text into a colour by one of two routes, picked by the first character: a leading "#" goes
 * to the hex reader, anything else to the name table. Neither route falls back on the other, so
 * "#red" is refused rather than looked up. Both helpers write their result only on success, and a
 * miss ends in the warning and white.
 */
#include "game/framework/util/ColorUtil.h"

#include <cstdint>
#include <string>

#include "game/framework/util/LogUtil.h"

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool named(std::string_view text, engine::Color& out) {
    std::string lower;
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    struct Entry {
        const char* name;
        engine::Color color;
    };
    // The names must be in lower case: the text is folded before the comparison, so a capital here
    // would never match.
    static const Entry table[] = {
        {"red", {1, 0, 0, 1}},      {"green", {0, 1, 0, 1}},   {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},    {"black", {0, 0, 0, 1}},   {"yellow", {1, 1, 0, 1}},
        {"cyan", {0, 1, 1, 1}},     {"magenta", {1, 0, 1, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"clear", {0, 0, 0, 0}},
    };
    for (auto& e : table)
        if (lower == e.name) {
            out = e.color;
            return true;
        }
    return false;
}

bool hex(std::string_view digits, engine::Color& out) {
    std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    // Checked before the conversion, because a -1 from hexDigit would slip into the arithmetic
    // below.
    for (char c : digits)
        if (hexDigit(c) < 0) return false;
    // Alpha starts at 255, so the 3- and 6-digit forms come out opaque.
    uint8_t ch[4] = {255, 255, 255, 255};
    bool shortForm = n <= 4;
    std::size_t channels = shortForm ? n : n / 2;
    for (std::size_t i = 0; i < channels; ++i) {
        // A single digit is doubled, which is the same as times 17: "F80" gives 255, 136, 0, just
        // like "FF8800".
        int v = shortForm ? hexDigit(digits[i]) * 17 : hexDigit(digits[2 * i]) * 16 + hexDigit(digits[2 * i + 1]);
        ch[i] = static_cast<uint8_t>(v);
    }
    out = engine::Color::rgba8(ch[0], ch[1], ch[2], ch[3]);
    return true;
}
}  // namespace

engine::Color ColorUtil::getHaxColor(std::string_view text) {
    engine::Color c;
    if (!text.empty() && text.front() == '#') {
        if (hex(text.substr(1), c)) return c;
    } else if (named(text, c)) {
        return c;
    }
    LogUtil::Warn("ColorUtil", "not a colour: \"" + std::string(text) + "\"");
    return engine::Color::white();
}
