// Decimal: text in and out, the two roundings the money rules use, exact sums, and what happens
// at the edges of the range.

#include "protocol/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/EngineFixture.h"

namespace {

// A text that does not parse is recorded as a failure and the test goes on with zero, so one bad
// literal does not hide the rows after it.
Decimal d(const char* text) {
    auto v = Decimal::parse(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Decimal{});
}

TEST(Decimal, ParsesAndWritesText) {
    struct Case {
        const char* text;
        const char* f2;
        const char* exact;
    } cases[] = {
        {"0", "0.00", "0"},
        {"2.999", "3.00", "2.999"},
        {"-2.995", "-3.00", "-2.995"},
        {"0.005", "0.01", "0.005"},
        {"-0.004", "0.00", "-0.004"},  // no "-0.00"
        {"123456789.125", "123456789.13", "123456789.125"},
        {"+1.5", "1.50", "1.5"},
        {".5", "0.50", "0.5"},
        {"5.", "5.00", "5"},
        {"  7 ", "7.00", "7"},
        {"0.000000015", "0.00", "0.00000002"},  // past eight places: half away from zero
        {"-0.000000015", "0.00", "-0.00000002"},
        {"0.000000014999", "0.00", "0.00000001"},
        {"92233720368.54775807", "92233720368.55", "92233720368.54775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Decimal v = d(c.text);
        // format rounds half away from zero on the decimal digits: -2.995 becomes -3.00. -0.004
        // rounds to nothing and drops its sign, though the value itself keeps it.
        EXPECT_EQ(v.format(2), c.f2);
        EXPECT_EQ(v.toString(), c.exact);
        // toString writes up to eight places without trailing zeros, which is the whole precision
        // held, so parsing its text must give back an equal value.
        EXPECT_EQ(Decimal::parse(v.toString()), v);
    }
}

TEST(Decimal, RefusesWhatIsNotADecimal) {
    // The range ends where a signed 64-bit count of 0.00000001 units ends: 92233720368.54775807 is
    // the last value that parses, and one unit more is refused rather than clamped.
    for (const char* text : {"", " ", "-", "+", ".", "-.", "abc", "1.2.3", "1e5", "1,5", "++1", "0x10", "1 2",
                             "92233720368.54775808", "99999999999999999999", "NaN", "inf"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decimal::parse(text));
    }
}

TEST(Decimal, CutsTowardZeroOrRoundsHalfAwayFromZero) {
    struct Case {
        const char* value;
        const char* cut;
        const char* rounded;
    } cases[] = {
        {"2.999", "2.99", "3"},
        {"-2.999", "-2.99", "-3"},
        {"1.005", "1", "1.01"},
        {"-1.005", "-1", "-1.01"},
        {"1.004999", "1", "1"},
        {"0.01", "0.01", "0.01"},
        // A float would hold this as 1234567.875: the cents would be wrong before any rounding.
        {"1234567.899", "1234567.89", "1234567.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Values are compared, not texts, so "1" stands for 1.00. Cutting goes toward zero on both
        // sides: -2.999 gives -2.99, where rounding down would give -3.
        EXPECT_EQ(d(c.value).cutToCents(), d(c.cut));
        EXPECT_EQ(d(c.value).roundToCents(), d(c.rounded));
    }
    EXPECT_EQ(d("9.87654321").cutTo(0), d("9"));
    EXPECT_EQ(d("9.5").roundTo(0), d("10"));
}

TEST(Decimal, SumsAndMultiplesAreExact) {
    Decimal sum;
    // Ten doubles of 0.1 add up to slightly less than 1. Here each is 10000000 units and the sum
    // is exactly 100000000, the units of 1.
    for (int i = 0; i < 10; ++i) sum += d("0.1");
    EXPECT_EQ(sum, Decimal::fromInt(1));
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    EXPECT_EQ(d("0.0001") * 10000, Decimal::fromInt(1));
    EXPECT_EQ(d("2.00") - d("2.01"), d("-0.01"));
    EXPECT_EQ(-d("1.25"), d("-1.25"));
    EXPECT_LT(d("-0.01"), Decimal{});
    EXPECT_GT(d("0.2433"), d("0.2432"));
}

TEST(Decimal, TakesTheDecimalABinaryValueStandsFor) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {{0.1, "0.1"}, {0.096, "0.096"}, {0.2432, "0.2432"}, {-12.34, "-12.34"}, {1e-9, "0"}, {3.0, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The double nearest to 0.1 is not 0.1; rounding to eight places recovers the decimal
        // meant. 1e-9 is a tenth of a unit and becomes 0, hence its exception in the way back.
        auto v = Decimal::fromDouble(c.value);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, d(c.expected));
        EXPECT_DOUBLE_EQ(v->toDouble(), c.value == 1e-9 ? 0.0 : c.value);
    }
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        EXPECT_FALSE(Decimal::fromDouble(bad)) << bad;
    }
}

TEST(Decimal, SaturatesAndLogsOutsideTheRange) {
    testsupport::LogCapture log;
    Decimal big = d("90000000000");
    // big is 9e18 units and still fits in 64 bits; twice that does not, so the result stops at the
    // limit instead of wrapping to the other sign. The sum and the product log one line each,
    // which makes the 2 counted below.
    EXPECT_EQ((big + big).units(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ((big * -2).units(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(log.count("Decimal>>>>"), 2);
}

}  // namespace
