// TimeUtils: local-epoch timestamps in several zones and the countdown to local midnight.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"

namespace {

using namespace std::chrono_literals;

// Zone names need the system's zone files; the POSIX rule is the same zone without them.
std::string zone(const char* name, const char* posixRule) {
    return std::filesystem::exists(std::string("/usr/share/zoneinfo/") + name) ? name : posixRule;
}

// TZ belongs to the whole process, so the fixture saves it before each test and puts it back
// afterwards; other tests would otherwise run in the last zone used here.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Singletons::resetAll();
        const char* tz = std::getenv("TZ");
        // Kept apart from the text because a TZ that is set but empty is not the same as one that
        // is unset.
        hadTz_ = tz != nullptr;
        // Copied, since the pointer from getenv may become invalid at the next setenv.
        if (tz) oldTz_ = tz;
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        Singletons::resetAll();
    }
    static void useZone(const std::string& tz) {
        setenv("TZ", tz.c_str(), 1);
        // Makes the C library read TZ again; changing the variable alone need not reach functions
        // such as localtime_r.
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

struct Zone {
    std::string tz;
    int64_t unixEpochMs;  // DateTimeToLong of the Unix epoch: the zone's offset in 1970
};

// POSIX rules count the offset westwards, so CST-8 is eight hours ahead of UTC. At the Unix epoch
// a clock in Shanghai showed 08:00, hence +28,800,000 ms, and one in New York 19:00 of the day
// before, hence -18,000,000 ms.
const Zone kZones[] = {
    {zone("Asia/Shanghai", "CST-8"), 8 * 3600 * 1000},
    {zone("UTC", "UTC0"), 0},
    {zone("America/New_York", "EST5EDT,M3.2.0,M11.1.0"), -5 * 3600 * 1000},
};

// The numbers count from midnight of 1 January 1970 on the local clock, not from the Unix epoch.
// One second past that midnight is therefore 1000 in each zone, while the Unix epoch itself gives
// the zone's offset.
TEST_F(TimeZoneTest, OneSecondPastLocalMidnight1970IsOneThousandInEveryZone) {
    for (auto& z : kZones) {
        SCOPED_TRACE(z.tz);
        useZone(z.tz);
        TimeUtils::DateTime t = TimeUtils::LocalTime(1970, 1, 1, 0, 0, 1);
        EXPECT_EQ(TimeUtils::DateTimeToLong(t), 1000);
        EXPECT_EQ(TimeUtils::DateTimeToInt(t), 1);
        EXPECT_EQ(TimeUtils::LongToDateTime(1000), t);
        EXPECT_EQ(TimeUtils::DateTimeToLong(std::chrono::system_clock::from_time_t(0)), z.unixEpochMs);
    }
}

TEST_F(TimeZoneTest, TimestampsRoundTripAndCutToWholeUnits) {
    for (auto& z : kZones) {
        SCOPED_TRACE(z.tz);
        useZone(z.tz);
        // -1500 lies before the epoch and is no whole second, so it would show a conversion that
        // rounds negative times the wrong way.
        for (int64_t ms : {int64_t(0), int64_t(1), int64_t(1714564496789), int64_t(-1500)}) {
            SCOPED_TRACE(ms);
            EXPECT_EQ(TimeUtils::DateTimeToLong(TimeUtils::LongToDateTime(ms)), ms);
        }
        TimeUtils::DateTime t = TimeUtils::LocalTime(2024, 5, 1, 12, 34, 56, 789);
        EXPECT_EQ(TimeUtils::ToLocal(t), (TimeUtils::LocalDateTime{2024, 5, 1, 12, 34, 56, 789}));
        EXPECT_EQ(TimeUtils::ToLocal(TimeUtils::LongToDateTime(TimeUtils::DateTimeToLong(t))), TimeUtils::ToLocal(t));
        // Below a millisecond (and a second) is cut, not rounded.
        EXPECT_EQ(TimeUtils::DateTimeToLong(t + 999us), TimeUtils::DateTimeToLong(t));
        EXPECT_EQ(TimeUtils::DateTimeToInt(t), TimeUtils::DateTimeToLong(t) / 1000);
    }
}

TEST_F(TimeZoneTest, RefreshTaskTimeCountsDownToLocalMidnight) {
    // Has to come before the table, because LocalTime() below uses the zone in force when it is
    // called.
    useZone(kZones[0].tz);
    struct Case {
        TimeUtils::DateTime now;
        const char* text;
        bool rollsOver;
    } cases[] = {
        {TimeUtils::LocalTime(2024, 5, 1, 12, 34, 56), "11:25:04", false},
        {TimeUtils::LocalTime(2024, 5, 1, 23, 59, 58), "00:00:02", false},
        {TimeUtils::LocalTime(2024, 5, 1, 23, 59, 59), "00:00:01", false},
        {TimeUtils::LocalTime(2024, 5, 1, 23, 59, 59, 500), "00:00:00", true},
        {TimeUtils::LocalTime(2024, 5, 2, 0, 0, 0), "00:00:00", true},
        {TimeUtils::LocalTime(2024, 5, 2, 0, 0, 0, 1), "23:59:59", false},
        {TimeUtils::LocalTime(2024, 12, 31, 0, 0, 1), "23:59:59", false},  // into the next year
    };
    // From 12:34:56 to 24:00:00 are 11:25:04. The rest is cut to whole seconds: half a second
    // before midnight shows 00:00:00 and already runs the callback, and so does midnight itself,
    // which does not show 24:00:00. One millisecond later 23:59:59.999 remain, shown as 23:59:59.
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        TimeUtils::SetNowSource([&] { return c.now; });
        int calls = 0;
        std::string text = TimeUtils::RefreshTaskTime([&] { ++calls; });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(calls, c.rollsOver ? 1 : 0);
    }
    // Midnight is a moment when the callback would run, so this shows that a null one is accepted.
    TimeUtils::SetNowSource([&] { return TimeUtils::LocalTime(2024, 5, 2); });
    EXPECT_EQ(TimeUtils::RefreshTaskTime(nullptr), "00:00:00");
}

TEST_F(TimeZoneTest, ResetAllPutsTheSystemClockBack) {
    TimeUtils::DateTime fixed = TimeUtils::LocalTime(2000, 1, 1);
    TimeUtils::SetNowSource([&] { return fixed; });
    EXPECT_EQ(TimeUtils::Now(), fixed);
    Singletons::resetAll();
    // The source set above always gives the year 2000, so a later time can only come from another
    // clock.
    EXPECT_GT(TimeUtils::Now(), fixed);
}

}  // namespace
