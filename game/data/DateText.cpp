/*
 * Turns instants into local calendar text and strictly reads such text back. The readers walk one
 * position through the string: digits and expect move it past what they accept, and a text counts
 * only if the walk ends exactly at its last character. The numbers are then checked against the
 * real calendar before a value is returned. No state is kept between calls.
 */
#include "game/data/DateText.h"

#include <chrono>
#include <cstdio>

namespace {

// Reads `count` digits (or, when `count` is 0, one or two) at pos; advances pos.
std::optional<int> digits(std::string_view text, std::size_t& pos, int count) {
    // With count 0 the read is greedy: "12" gives 12, and "3-" gives 3 with pos left on the dash.
    // With count 2 a lone "7" gives null although pos has already moved past it, so callers give
    // up rather than retry from there.
    int needMin = count == 0 ? 1 : count, needMax = count == 0 ? 2 : count;
    int value = 0, read = 0;
    while (read < needMax && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        ++read;
    }
    if (read < needMin) return std::nullopt;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Calendar arithmetic without a time zone, so a local day of 23 or 25 hours still counts as one.
// Needs a date that exists.
std::chrono::sys_days civil(DateText::Day d) {
    return std::chrono::sys_days(std::chrono::year(d.year) / std::chrono::month(unsigned(d.month)) /
                                 std::chrono::day(unsigned(d.day)));
}

// Knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 and month 13 do not.
bool valid(DateText::Day d) {
    return std::chrono::year_month_day(std::chrono::year(d.year), std::chrono::month(unsigned(d.month)),
                                       std::chrono::day(unsigned(d.day)))
        .ok();
}

}  // namespace

DateText::Day DateText::DayOf(DateTime t) {
    TimeUtils::LocalDateTime l = TimeUtils::ToLocal(t);
    return {l.year, l.month, l.day};
}

std::string DateText::DayText(Day d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string DateText::DayText(DateTime t) { return DayText(DayOf(t)); }

std::string DateText::Moment(DateTime t) {
    TimeUtils::LocalDateTime l = TimeUtils::ToLocal(t);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour, l.minute,
                  l.second);
    return text;
}

std::optional<DateText::Day> DateText::ParseDay(std::string_view text) {
    std::size_t pos = 0;
    auto y = digits(text, pos, 4);
    if (!y || !expect(text, pos, '-')) return std::nullopt;
    auto m = digits(text, pos, 0);
    if (!m || !expect(text, pos, '-')) return std::nullopt;
    auto d = digits(text, pos, 0);
    if (!d || pos != text.size()) return std::nullopt;
    Day day{*y, *m, *d};
    if (!valid(day)) return std::nullopt;
    return day;
}

std::optional<DateText::DateTime> DateText::ParseMoment(std::string_view text) {
    std::size_t pos = 0;
    int f[6];
    const char separators[6] = {'-', '-', ' ', ':', ':', '\0'};
    for (int i = 0; i < 6; ++i) {
        auto v = digits(text, pos, i == 0 ? 4 : 2);
        if (!v) return std::nullopt;
        f[i] = *v;
        // The '\0' entry means that nothing has to follow the seconds; the length test after the
        // loop covers the end.
        if (separators[i] && !expect(text, pos, separators[i])) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // The date must be known to exist before it goes to LocalTime. A seconds value of 60 is
    // refused as well.
    if (!valid({f[0], f[1], f[2]}) || f[3] > 23 || f[4] > 59 || f[5] > 59) return std::nullopt;
    DateTime t = TimeUtils::LocalTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    // A wall time that the zone skips (a daylight-saving gap) reads back differently: not ours.
    TimeUtils::LocalDateTime back = TimeUtils::ToLocal(t);
    if (back.year != f[0] || back.month != f[1] || back.day != f[2] || back.hour != f[3] || back.minute != f[4] ||
        back.second != f[5])
        return std::nullopt;
    return t;
}

// From 2024-02-28 to 2024-03-01 gives 2, because the leap day counts.
int DateText::DaysBetween(Day from, Day to) { return static_cast<int>((civil(to) - civil(from)).count()); }
