/*
 * Reads vectors from texts such as "(1, 2, 3)" or "1,2". Splitting and parsing are all or nothing:
 * one bad part empties the list, so the callers need only check the count. A count that doesn't
 * fit logs a warning with the original text and returns a default-constructed vector.
 */
#include "game/framework/util/VectorUtil.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "game/framework/util/LogUtil.h"

namespace {
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The numbers of the text, or an empty list when any part is not a number.
std::vector<float> numbers(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '(') {
        // Brackets are optional but an opening one needs its partner. A lone "(" also leaves here,
        // so the size - 2 below cannot wrap.
        if (s.back() != ')') return {};
        s = trim(s.substr(1, s.size() - 2));
    }
    std::vector<float> out;
    while (true) {
        std::size_t comma = s.find(',');
        std::string_view part = trim(s.substr(0, comma));
        if (!part.empty() && part.front() == '+') part.remove_prefix(1);
        float v = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // Empty parts fail as well, so "1,,2", a trailing comma and an empty text all give an
        // empty list.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v)) return {};
        out.push_back(v);
        // Must come before the advance: npos + 1 wraps to 0 and the loop would parse the same part
        // forever.
        if (comma == std::string_view::npos) break;
        s = s.substr(comma + 1);
    }
    return out;
}

void warn(std::string_view what, std::string_view text) {
    LogUtil::Warn("VectorUtil", std::string(what) + " expected, got \"" + std::string(text) + "\"");
}
}  // namespace

engine::Vec3 VectorUtil::toVector3(std::string_view text) {
    std::vector<float> n = numbers(text);
    if (n.size() == 3) return {n[0], n[1], n[2]};
    // Two numbers are accepted without a warning, with z set to 0.
    if (n.size() == 2) return {n[0], n[1], 0};
    warn("three numbers", text);
    return {};
}

engine::Vec2 VectorUtil::toVector2(std::string_view text) {
    std::vector<float> n = numbers(text);
    // Strict about the count: a third number is not cut off but makes the whole text fail.
    if (n.size() == 2) return {n[0], n[1]};
    warn("two numbers", text);
    return {};
}
