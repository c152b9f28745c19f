/*
 * Converts between system_clock moments, local calendar fields and counts from the local epoch,
 * and builds the countdown to midnight. The C library's mktime and localtime_r do the zone work in
 * LocalTime and ToLocal, and the other conversions rest on LocalTime through LocalEpoch. The
 * countdown reads its time through Now, so an injected source drives it too.
 */
#include "game/framework/util/TimeUtils.h"

#include <cstdio>
#include <ctime>

#include "game/framework/util/Singletons.h"

namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// A plain function because Singletons stores bare function pointers. Passing null registers
// nothing again.
void restoreSystemClock() { TimeUtils::SetNowSource(nullptr); }

// Floor division so moments before a whole second still land in the right second.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

TimeUtils::DateTime TimeUtils::LocalTime(int year, int month, int day, int hour, int minute, int second,
                                         int millisecond) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // let the zone's rules decide
    // mktime normalises fields that are out of range, which RefreshTaskTime relies on: January 32
    // becomes February 1.
    std::time_t t = std::mktime(&tm);
    return system_clock::from_time_t(t) + milliseconds(millisecond);
}

TimeUtils::LocalDateTime TimeUtils::ToLocal(DateTime t) {
    int64_t ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    // With plain division, -1 ms would give second 0 and millisecond -1; flooring gives second -1
    // and millisecond 999.
    int64_t secs = floorDiv(ms, 1000);
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(ms - secs * 1000)};
}

// Worked out anew on each call, so it follows the current zone. A count turns back into the same
// moment only while the zone stays the same.
TimeUtils::DateTime TimeUtils::LocalEpoch() { return LocalTime(1970, 1, 1); }

int64_t TimeUtils::DateTimeToLong(DateTime t) { return duration_cast<milliseconds>(t - LocalEpoch()).count(); }

// The cast truncates toward zero, so half a second before the local epoch also gives 0.
int64_t TimeUtils::DateTimeToInt(DateTime t) { return duration_cast<seconds>(t - LocalEpoch()).count(); }

TimeUtils::DateTime TimeUtils::LongToDateTime(int64_t ms) {
    return LocalEpoch() + duration_cast<system_clock::duration>(milliseconds(ms));
}

TimeUtils::DateTime TimeUtils::Now() { return nowSource ? nowSource() : system_clock::now(); }

void TimeUtils::SetNowSource(std::function<DateTime()> source) {
    if (source) Singletons::registerReset(&restoreSystemClock);
    nowSource = std::move(source);
}

std::string TimeUtils::RefreshTaskTime(const std::function<void()>& action) {
    DateTime now = Now();
    LocalDateTime today = ToLocal(now);
    DateTime midnight = LocalTime(today.year, today.month, today.day + 1);  // mktime carries the day over
    // Truncates to whole seconds: with 0.6 s left this is already 0, while exactly at midnight it
    // is 86400 on a 24-hour day.
    int64_t left = duration_cast<seconds>(midnight - now).count();
    if (left < 0) left = 0;
    // At midnight itself a whole day is left, which reads as 00:00:00 like the last second does.
    int hours = static_cast<int>((left / 3600) % 24);
    int minutes = static_cast<int>((left / 60) % 60);
    int secs = static_cast<int>(left % 60);
    // Nothing remembers that action has run, so each call made while the text reads zero runs it
    // again; action must tolerate that.
    if (hours == 0 && minutes == 0 && secs == 0 && action) action();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
    return text;
}
