/*
 * Shortens integer texts with a unit and parses number texts. AddUnit works on the digits as
 * characters, never converting them to a number, so the length of its input is not bound by an
 * integer type. The sign is set aside, the digit count picks the unit, and the first dropped digit
 * decides the rounding. The two parsers share one path: trim, drop a plus, then require from_chars
 * to use up the whole text.
 */
#include "game/framework/util/StringAddUnit.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "game/framework/util/LogUtil.h"

namespace {
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Adds one to a decimal digit string ("999" -> "1000").
std::string increment(std::string digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached only when each digit was a 9 and has become 0, so the carry needs a new leading 1.
    return "1" + digits;
}

std::string withThousandsComma(const std::string& digits) {
    // One comma is enough: AddUnit keeps one to three digits, and rounding can add just one more
    // (999 to 1000).
    if (digits.size() < 4) return digits;
    return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
}

// from_chars rejects a leading "+", which number texts may carry.
std::string_view dropPlus(std::string_view s) {
    // A lone "+" and texts such as "+-5" keep their plus, so from_chars still rejects them.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}
}  // namespace

std::string StringAddUnit::Unit(int thousands) {
    static const char* const named[] = {"", "K", "M", "B", "T"};
    if (thousands >= 0 && thousands <= 4) return named[thousands];
    // Two-letter units count in base 26 from "aa": 5 gives k = 0 and "aa", 6 gives "ab", 31 gives
    // k = 26 and "ba".
    int k = thousands - 5;
    std::string unit;
    unit += static_cast<char>('a' + (k / 26) % 26);
    unit += static_cast<char>('a' + k % 26);
    return unit;
}

std::string StringAddUnit::AddUnit(std::string_view number) {
    std::string_view body = number;
    std::string sign;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        if (body.front() == '-') sign = "-";
        body.remove_prefix(1);
    }
    // A lone sign, blanks or a decimal point end up here, and the caller gets the text back with
    // its sign.
    if (!allDigits(body)) return std::string(number);
    while (body.size() > 1 && body.front() == '0') body.remove_prefix(1);
    if (body.size() <= 4) return sign + std::string(body);

    // 5-6 digits drop 3, 7-9 drop 6, 10-12 drop 9, ...: at least one digit is kept.
    int thousands = static_cast<int>((body.size() - 4) / 3) + 1;
    std::size_t dropped = static_cast<std::size_t>(thousands) * 3;
    std::string kept(body.substr(0, body.size() - dropped));
    // Looks only at the first dropped digit, with the sign kept apart, so halves round away from
    // zero: "-12500" keeps "12", sees '5' and becomes "-13K". The unit was fixed beforehand, which
    // is why 999500 gives "1,000K" and not "1M".
    if (body[kept.size()] >= '5') kept = increment(std::move(kept));
    return sign + withThousandsComma(kept) + Unit(thousands);
}

int StringAddUnit::toInt(std::string_view text) {
    std::string_view s = dropPlus(trim(text));
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing characters such as "12a"; ec also covers values outside int's
    // range.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        LogUtil::Error("ToInt", "not an integer: \"" + std::string(text) + "\"");
        return 0;
    }
    return value;
}

float StringAddUnit::toFloat(std::string_view text) {
    std::string_view s = dropPlus(trim(text));
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars accepts "inf" and "nan", so finiteness needs its own test.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        LogUtil::Error("ToFloat", "not a number: \"" + std::string(text) + "\"");
        return 0;
    }
    return value;
}
