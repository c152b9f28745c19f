// StringAddUnit: unit texts and parsing that logs instead of throwing.

#include <string>

#include "game/framework/util/Singletons.h"
#include "game/framework/util/StringAddUnit.h"
#include "tests/support/EngineFixture.h"

namespace {

// Up to four digits stay as they are. Longer numbers lose whole groups of three, and the first
// dropped digit rounds: 12345 drops 345, and the 3 leaves 12K; 9999999 drops 999999, and the 9
// turns 9 into 10M. After T each further group moves on one letter pair, aa, ab and so on. The
// longest inputs do not fit in 64 bits, so they can only be handled as text.
TEST(StringAddUnit, AddUnitKeepsLeadingDigitsRoundedWithAUnit) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},
        {"1234", "1234"},
        {"9999", "9999"},
        {"12345", "12K"},
        {"12499", "12K"},
        {"12500", "13K"},            // half up on the first dropped digit
        {"100000", "100K"},
        {"999499", "999K"},
        {"999999", "1,000K"},        // rounding reaches four digits: comma
        {"1234567", "1M"},
        {"9999999", "10M"},
        {"999999999", "1,000M"},
        {"1234567890", "1B"},
        {"123456789012", "123B"},
        {"1234567890123", "1T"},
        {"123456789012345", "123T"},
        {"1234567890123456", "1aa"},
        {"123456789012345678", "123aa"},
        {"1234567890123456789", "1ab"},
        {"1234567890123456789012", "1ac"},
        {"1234567890123456789012345", "1ad"},
        {"1234567890123456789012345678", "1ae"},
        {"-12345", "-12K"},
        {"0012345", "12K"},          // leading zeros are not digits of the value
        {"12.5", "12.5"},            // not an integer: unchanged
        {"abc", "abc"},
        {"", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StringAddUnit::AddUnit(std::string(c.in)), c.out);
    }
    // The overload for integers must give the same text as the one for strings.
    EXPECT_EQ(StringAddUnit::AddUnit(int64_t{999999}), "1,000K");
}

TEST(StringAddUnit, ParsingBadTextLogsItsTagAndGivesZero) {
    Singletons::resetAll();
    testsupport::LogCapture log;
    struct IntCase {
        const char* in;
        int out;
        bool bad;
    } ints[] = {
        {"42", 42, false},      {" -7 ", -7, false},       {"+5", 5, false},
        {"abc", 0, true},       {"12abc", 0, true},        {"", 0, true},
        {"1.5", 0, true},       {"99999999999", 0, true},  // beyond int
    };
    for (auto& c : ints) {
        SCOPED_TRACE(c.in);
        // Cleared for each case, so the count is 0 or 1 for this text alone.
        log.clear();
        EXPECT_EQ(StringAddUnit::toInt(c.in), c.out);
        EXPECT_EQ(log.count("ToInt>>>>"), c.bad ? 1 : 0);
        // A good text logs no such line, so there may be no first record to look at.
        if (c.bad) {
            EXPECT_EQ(log.records()[0].level, engine::LogLevel::Error);
        }
    }
    struct FloatCase {
        const char* in;
        float out;
        bool bad;
    } floats[] = {
        {"1.5", 1.5f, false}, {"-2", -2.f, false}, {"1e3", 1000.f, false}, {" 0.25", 0.25f, false},
        {"x", 0, true},       {"1.5f", 0, true},   {"", 0, true},          {"inf", 0, true},
    };
    // The whole text has to be a number, so the suffix in "1.5f" is refused. "inf" is refused as
    // well, although the standard conversion functions accept it.
    for (auto& c : floats) {
        SCOPED_TRACE(c.in);
        log.clear();
        EXPECT_FLOAT_EQ(StringAddUnit::toFloat(c.in), c.out);
        EXPECT_EQ(log.count("ToFloat>>>>"), c.bad ? 1 : 0);
    }
}

}  // namespace
