#pragma once
// Exact cash amounts: a signed count of 1e-8 yuan in 64 bits (about ±92 billion yuan).
//
// Money never passes through binary floating point: amounts are parsed from and written to
// decimal text, sums and integer multiples are exact, and the only rounding is the one a caller
// asks for (cutTo: toward zero; roundTo and format: half away from zero). Results that leave the
// range saturate at its ends and log one error line; nothing throws.
//
// Binary values from outside (an SDK's revenue, a JSON number) enter through fromDouble, which
// takes the shortest decimal text that reads back as the same double: 0.1 becomes exactly 0.1.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Decimal {
public:
    static constexpr int kPlaces = 8;
    static constexpr int64_t kScale = 100'000'000;

    constexpr Decimal() = default;

    static constexpr Decimal fromUnits(int64_t units) { return Decimal(units); }
    static Decimal fromInt(int64_t whole);
    // Null for NaN, infinities and magnitudes outside the range.
    static std::optional<Decimal> fromDouble(double value);
    // "[+-]digits[.digits]" with optional surrounding spaces; "5." and ".5" are accepted. Digits
    // past the eighth decimal place are rounded half away from zero. Null for anything else.
    static std::optional<Decimal> parse(std::string_view text);

    constexpr int64_t units() const { return units_; }
    // Fixed-point text with exactly `places` decimals (0..8), rounded half away from zero, like
    // the "F2" format of the money texts. Zero never carries a minus sign.
    std::string format(int places) const;
    // Shortest exact text: "1.5", "-0.0001", "3".
    std::string toString() const;
    // The nearest double (for JSON numbers and display only, never for arithmetic).
    double toDouble() const;
    // Whole part, cut toward zero.
    constexpr int64_t wholePart() const { return units_ / kScale; }

    Decimal cutTo(int places) const;    // toward zero
    Decimal roundTo(int places) const;  // half away from zero
    Decimal cutToCents() const { return cutTo(2); }
    Decimal roundToCents() const { return roundTo(2); }

    Decimal operator+(Decimal o) const;
    Decimal operator-(Decimal o) const;
    Decimal operator-() const;
    Decimal operator*(int64_t factor) const;
    Decimal& operator+=(Decimal o) { return *this = *this + o; }
    Decimal& operator-=(Decimal o) { return *this = *this - o; }

    constexpr auto operator<=>(const Decimal&) const = default;

private:
    constexpr explicit Decimal(int64_t units) : units_(units) {}

    int64_t units_ = 0;
};
