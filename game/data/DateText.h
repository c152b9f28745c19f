#pragma once
// The calendar texts of the local store, all in the device's local time zone and all taken
// from TimeUtils::Now(), so tests can move the clock:
//   day        "yyyy-MM-dd"            (2024-03-07)
//   moment     "yyyy-MM-dd HH:mm:ss"   (2024-03-07 08:00:05)
// Writing and reading live here together so a stored text always reads back as what was
// written. Readers return null for text that is not in the form; callers log and use their
// default.

#include <optional>
#include <string>
#include <string_view>

#include "game/framework/util/TimeUtils.h"

class DateText {
public:
    using DateTime = TimeUtils::DateTime;

    struct Day {
        int year = 1970, month = 1, day = 1;
        bool operator==(const Day&) const = default;
    };

    static std::string DayText(DateTime t);
    static std::string DayText(Day d);
    static std::string Today() { return DayText(TimeUtils::Now()); }
    static std::string Moment(DateTime t);

    // Also reads month and day without their leading zeros ("2024-3-7", the server day key).
    static std::optional<Day> ParseDay(std::string_view text);
    static std::optional<DateTime> ParseMoment(std::string_view text);

    static Day DayOf(DateTime t);
    // Whole calendar days from `from` to `to` (negative when `to` is earlier); 31 December to
    // 1 January is one day.
    static int DaysBetween(Day from, Day to);
    static int DaysBetween(DateTime from, DateTime to) { return DaysBetween(DayOf(from), DayOf(to)); }
};
