// Day and moment texts: what is written reads back, foreign text is refused, the device's time
// zone decides the day, and day counts follow the calendar.

#include "game/data/DateText.h"

#include <gtest/gtest.h>

#include "game/data/DataManager.h"
#include "tests/game/data/StoreFixture.h"

namespace {

using datatest::ZoneScope;

TEST(DateText, MomentsReadBackAsWritten) {
    // POSIX zone strings count the offset westward, so "CST-8" is eight hours ahead of UTC. Both
    // LocalTime and ParseMoment work in local time, so the zone is fixed before either runs.
    ZoneScope zone("CST-8");
    struct Case {
        int y, mo, d, h, mi, s;
        const char* text;
    } cases[] = {
        {2024, 3, 7, 0, 0, 0, "2024-03-07 00:00:00"},
        {2023, 12, 31, 23, 59, 59, "2023-12-31 23:59:59"},
        {2024, 2, 29, 12, 5, 9, "2024-02-29 12:05:09"},
        {1999, 1, 1, 9, 0, 1, "1999-01-01 09:00:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TimeUtils::DateTime t = TimeUtils::LocalTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(DateText::Moment(t), c.text);
        auto back = DateText::ParseMoment(c.text);
        // An ASSERT ends the test here on a refused text, because the next line dereferences the
        // result.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, t);
        // The day text is the first ten characters of the moment text: "2024-03-07 00:00:00" gives
        // "2024-03-07".
        EXPECT_EQ(DateText::DayText(t), std::string(c.text).substr(0, 10));
    }
}

TEST(DateText, RefusesTextItDidNotWrite) {
    ZoneScope zone("CST-8");
    // The refusals cover a missing time, a "T" separator, unpadded month and day, dates outside
    // the calendar such as 30 February, hour 24, minute 60 and a single trailing space. The match
    // is therefore exact, and nothing is trimmed or carried over into the next day.
    for (const char* text : {"", "2024-03-07", "2024-03-07T10:00:00", "2024-3-7 10:00:00", "2024-02-30 10:00:00",
                             "2024-13-01 00:00:00", "2024-03-07 24:00:00", "2024-03-07 10:60:00",
                             "2024-03-07 10:00:00 ", "07/03/2024 10:00:00", "yesterday"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateText::ParseMoment(text));
    }
    // ParseDay is looser about padding than ParseMoment, but it still wants exactly three parts, a
    // four-digit year and a month of at most two digits.
    for (const char* text : {"", "2024", "2024-03", "2024-02-30", "2024-3-7-1", "24-03-07", "2024-003-07"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateText::ParseDay(text));
    }
    // The server day key comes without leading zeros and reads as the same day.
    EXPECT_EQ(DateText::ParseDay("2024-3-7"), (DateText::Day{2024, 3, 7}));
    EXPECT_EQ(DateText::ParseDay("2024-03-07"), (DateText::Day{2024, 3, 7}));
}

TEST(DateText, TheDeviceZoneDecidesTheDay) {
    // 1709769600 is 2024-03-07 00:00 UTC.
    struct Case {
        const char* zone;
        const char* moment;
    } cases[] = {
        {"CST-8", "2024-03-07 08:00:00"},
        {"EST5", "2024-03-06 19:00:00"},
        {"UTC0", "2024-03-07 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Built inside the loop, so each zone is put back before the next case sets its own. It
        // must come before GetDateTime: the same instant is 08:00 on the 7th at UTC+8, but 19:00
        // on the 6th in EST5, five hours behind UTC.
        ZoneScope zone(c.zone);
        TimeUtils::DateTime t = DataManager::GetDateTime(1709769600);
        EXPECT_EQ(DateText::Moment(t), c.moment);
        EXPECT_EQ(DateText::DayText(t), std::string(c.moment).substr(0, 10));
        EXPECT_EQ(DateText::ParseMoment(c.moment), t);
    }
}

TEST(DateText, CountsCalendarDays) {
    // The count is signed, and leap days fall out of the calendar: 28 February to 1 March is 2
    // days in 2024 and 1 in 2023.
    struct Case {
        DateText::Day from, to;
        int days;
    } cases[] = {
        {{2024, 3, 7}, {2024, 3, 7}, 0},
        {{2023, 12, 31}, {2024, 1, 1}, 1},
        {{2024, 2, 28}, {2024, 3, 1}, 2},
        {{2023, 2, 28}, {2023, 3, 1}, 1},
        {{2024, 3, 7}, {2025, 3, 7}, 365},
        {{2024, 3, 8}, {2024, 3, 7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DateText::DayText(c.from) + " -> " + DateText::DayText(c.to));
        EXPECT_EQ(DateText::DaysBetween(c.from, c.to), c.days);
    }
    ZoneScope zone("CST-8");
    // One second across local midnight is a day; nearly a whole day inside one date is none.
    EXPECT_EQ(DateText::DaysBetween(TimeUtils::LocalTime(2024, 3, 7, 23, 59, 59), TimeUtils::LocalTime(2024, 3, 8)), 1);
    EXPECT_EQ(DateText::DaysBetween(TimeUtils::LocalTime(2024, 3, 7), TimeUtils::LocalTime(2024, 3, 7, 23, 59, 59)), 0);
}

}  // namespace
