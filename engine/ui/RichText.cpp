/*
 * Turns markup into spans of uniform style in one pass from left to right. Text gathers in a
 * pending buffer, while open colour and size tags sit on stacks and bold is a depth count. Each
 * accepted tag first flushes the buffer under the style that was in force, then changes the style.
 * Whatever is not accepted as a tag goes to the buffer as ordinary characters.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine::ui {
namespace {
struct Named {
    const char* name;
    uint8_t r, g, b;
};
// Names must be lower case here, since parseColor() lowers only the input before comparing.
constexpr Named kNamed[] = {
    {"red", 255, 0, 0},       {"green", 0, 128, 0},     {"blue", 0, 0, 255},     {"white", 255, 255, 255},
    {"black", 0, 0, 0},       {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},   {"magenta", 255, 0, 255},
    {"grey", 128, 128, 128},  {"gray", 128, 128, 128},  {"orange", 255, 165, 0}, {"purple", 128, 0, 128},
    {"brown", 165, 42, 42},   {"lime", 0, 255, 0},      {"navy", 0, 0, 128},     {"maroon", 128, 0, 0},
    {"olive", 128, 128, 0},   {"teal", 0, 128, 128},    {"silver", 192, 192, 192},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// colorSet counts too: a tag that picks the base colour still makes a span of its own, because
// untagged text follows the Text's colour.
bool sameStyle(const TextSpan& a, const TextSpan& b) {
    return a.colorSet == b.colorSet && a.color == b.color && a.size == b.size && a.bold == b.bold;
}

std::string_view unquote(std::string_view v) {
    // Strips one matching pair. The length test keeps a lone quote from being taken as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}
}  // namespace

bool RichText::parseColor(std::string_view v, Color& out) {
    v = unquote(v);
    if (!v.empty() && v.front() == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return false;
        // Alpha stays 255 when only six digits are given: #FF8000 becomes 255, 128, 0, 255. A
        // false return leaves out untouched.
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < v.size() / 2; ++i) {
            int hi = hexDigit(v[2 * i]), lo = hexDigit(v[2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[i] = uint8_t(hi * 16 + lo);
        }
        out = Color::rgba8(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const Named& n : kNamed) {
        std::string_view name(n.name);
        // The lengths must match first, as std::equal reads as many characters of the name as v
        // has.
        if (name.size() == v.size() &&
            std::equal(v.begin(), v.end(), name.begin(), [](char a, char b) { return std::tolower(a) == b; })) {
            out = Color::rgba8(n.r, n.g, n.b);
            return true;
        }
    }
    return false;
}

void RichText::plain(std::string_view text, Color color, int size, bool bold, std::vector<TextSpan>& out) {
    out.clear();
    out.push_back({std::string(text), color, false, size, bold});
}

void RichText::parse(std::string_view markup, Color baseColor, int baseSize, bool baseBold,
                     std::vector<TextSpan>& out) {
    out.clear();
    std::vector<Color> colors;
    std::vector<int> sizes;
    int boldDepth = 0;
    std::string pending;
    auto style = [&] {
        TextSpan s;
        s.colorSet = !colors.empty();
        s.color = colors.empty() ? baseColor : colors.back();
        s.size = sizes.empty() ? baseSize : sizes.back();
        s.bold = baseBold || boldDepth > 0;
        return s;
    };
    // Has to run before a stack or the bold depth changes, or the pending text would take the new
    // style. Merging makes "a<b></b>b" a single span "ab", since the empty bold run adds nothing.
    auto flush = [&] {
        if (pending.empty()) return;
        TextSpan s = style();
        if (!out.empty() && sameStyle(out.back(), s)) {
            out.back().text += pending;
        } else {
            s.text = std::move(pending);
            out.push_back(std::move(s));
        }
        // Needed after the append, and after the move, which leaves the string in an unspecified
        // state.
        pending.clear();
    };

    std::size_t i = 0;
    while (i < markup.size()) {
        char ch = markup[i];
        if (ch == '<') {
            std::size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = markup.substr(i + 1, close - i - 1);
                bool handled = false;
                bool closing = !tag.empty() && tag.front() == '/';
                std::string_view body = closing ? tag.substr(1) : tag;
                // Without '=' the name is the whole body and the value is empty, so a bare <color>
                // or <size> is refused below.
                std::string_view name = body.substr(0, body.find('='));
                std::string_view value = name.size() < body.size() ? body.substr(name.size() + 1) : std::string_view{};
                if (!closing && name == "color" && !value.empty()) {
                    Color c;
                    if (parseColor(value, c)) {
                        flush();
                        colors.push_back(c);
                        handled = true;
                    }
                } else if (!closing && name == "size" && !value.empty()) {
                    value = unquote(value);
                    int n = 0;
                    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                    // The number must fill the whole value and be positive: "12px", "0" and an
                    // overflowing number leave the tag as literal text.
                    if (ec == std::errc() && p == value.data() + value.size() && n > 0) {
                        flush();
                        sizes.push_back(n);
                        handled = true;
                    }
                } else if (!closing && body == "b") {
                    flush();
                    ++boldDepth;
                    handled = true;
                } else if (closing && body == "color" && !colors.empty()) {
                    flush();
                    colors.pop_back();
                    handled = true;
                } else if (closing && body == "size" && !sizes.empty()) {
                    flush();
                    sizes.pop_back();
                    handled = true;
                } else if (closing && body == "b" && boldDepth > 0) {
                    // Each closing tag undoes only its own kind, so crossed tags work: after
                    // <b><size=20></b> bold ends and size 20 stays.
                    flush();
                    --boldDepth;
                    handled = true;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a refused tag only the '<' is taken as text and scanning goes on right after it, so
        // in "<x<b>" the <b> still takes effect.
        pending += ch;
        ++i;
    }
    // Emits the last run; tags still open simply end with the text.
    flush();
}

}  // namespace engine::ui
