/*
 * Does decimal arithmetic on a 64-bit count of units, with 128-bit intermediates so that a result
 * is known in full before it is narrowed. Sums, products, fromInt and roundTo narrow through
 * saturate, which clamps, while parse answers null for a value that does not fit. fromDouble
 * prints the double and hands the text to parse, so both share one set of rounding rules. roundTo
 * and format both start from roundedUnits and so agree on ties; toString trims what format writes.
 */
#include "protocol/Decimal.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// No overflow check: int64_t holds powers up to 10^18, and places within 0 to 8 keep n at 8 or
// less.
constexpr int64_t pow10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

int64_t saturate(__int128 value, std::string_view what) {
    if (value > kMax || value < kMin) {
        engine::Log::error("Decimal", std::string(what) + " leaves the range; saturated");
        return value > 0 ? kMax : kMin;
    }
    return static_cast<int64_t>(value);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Decimal Decimal::fromInt(int64_t whole) { return Decimal(saturate(__int128(whole) * kScale, "fromInt")); }

std::optional<Decimal> Decimal::fromDouble(double value) {
    // Bounds a little inside the range so the rounding below cannot step outside it.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e10) return std::nullopt;
    char text[64];
    // Fixed notation, because parse knows no exponent.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    return parse(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && isSpace(text[i])) ++i;
    while (n > i && isSpace(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    __int128 magnitude = 0;
    int digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked at each digit, so a long run of digits cannot overflow even the 128 bits.
        if (magnitude > __int128(kMax)) return std::nullopt;
    }
    magnitude *= kScale;
    if (i < n && text[i] == '.') {
        ++i;
        int place = 0;
        // Set by the ninth decimal alone. The sign is applied later, so adding one unit moves away
        // from zero for negative amounts too.
        bool roundUp = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++place) {
            int d = text[i] - '0';
            // The first decimal is worth 10^7 units: "1.5" gives 100000000 + 5 * 10^7 = 150000000.
            if (place < kPlaces) magnitude += __int128(d) * pow10(kPlaces - 1 - place);
            else if (place == kPlaces) roundUp = d >= 5;
        }
        if (roundUp) ++magnitude;
    }
    // digits counts both sides of the point, so "5." passes while "." and "-" fail.
    if (i != n || digits == 0) return std::nullopt;
    if (negative) magnitude = -magnitude;
    // Tested after the sign is applied, since the negative end reaches one unit further than the
    // positive one.
    if (magnitude > kMax || magnitude < kMin) return std::nullopt;
    return Decimal(static_cast<int64_t>(magnitude));
}

Decimal Decimal::cutTo(int places) const {
    assert(places >= 0 && places <= kPlaces && "Decimal keeps at most 8 places");
    int64_t step = pow10(kPlaces - places);
    return Decimal(units_ / step * step);  // C++ division already cuts toward zero
}

namespace {
// Units rounded half away from zero to `places`, wide enough that the result cannot overflow.
__int128 roundedUnits(int64_t units, int places) {
    int64_t step = pow10(Decimal::kPlaces - places);
    __int128 q = units / step;
    int64_t rem = units % step;
    // 1.005 to 2 places: 100500000 units with step 10^6 give q = 100 and rem = 500000; twice rem
    // reaches the step, so q becomes 101, or 1.01.
    if (rem != 0 && (rem > 0 ? __int128(rem) : -__int128(rem)) * 2 >= step) q += units < 0 ? -1 : 1;
    return q * step;
}
}  // namespace

Decimal Decimal::roundTo(int places) const {
    assert(places >= 0 && places <= kPlaces && "Decimal keeps at most 8 places");
    return Decimal(saturate(roundedUnits(units_, places), "roundTo"));
}

std::string Decimal::format(int places) const {
    assert(places >= 0 && places <= kPlaces && "Decimal keeps at most 8 places");
    __int128 v = roundedUnits(units_, places);
    // The sign is read after rounding, so -0.001 to 2 places prints "0.00".
    bool negative = v < 0;
    if (negative) v = -v;
    __int128 whole = v / kScale;
    int64_t frac = static_cast<int64_t>(v % kScale) / pow10(kPlaces - places);

    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole > 0);
    std::string out = negative && v != 0 ? "-" + digits : digits;
    if (places > 0) {
        std::string f = std::to_string(frac);
        out += '.';
        // Restores the zeros that to_string drops: 1.05 to 2 places has frac 5 and needs "05".
        out.append(static_cast<std::size_t>(places) - f.size(), '0');
        out += f;
    }
    return out;
}

std::string Decimal::toString() const {
    std::string text = format(kPlaces);
    std::size_t dot = text.find('.');
    std::size_t last = text.find_last_not_of('0');
    // The point stops the search, so zeros of the whole part survive: "100.00000000" becomes
    // "100".
    text.erase(last == dot ? dot : last + 1);
    return text;
}

double Decimal::toDouble() const { return static_cast<double>(units_) / static_cast<double>(kScale); }

Decimal Decimal::operator+(Decimal o) const { return Decimal(saturate(__int128(units_) + o.units_, "sum")); }

Decimal Decimal::operator-(Decimal o) const {
    return Decimal(saturate(__int128(units_) - o.units_, "difference"));
}

// Widened first, because the lowest int64_t has no positive counterpart; it saturates to the
// highest.
Decimal Decimal::operator-() const { return Decimal(saturate(-__int128(units_), "negation")); }

Decimal Decimal::operator*(int64_t factor) const {
    return Decimal(saturate(__int128(units_) * factor, "product"));
}
