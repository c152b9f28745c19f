#pragma once
// Millisecond timestamps counted from 1970-01-01 00:00 as local wall time (the "local epoch"):
// a moment that reads 1970-01-01 00:00:01 on the device's clock is 1000 in every time zone.
//
// Moments are system_clock time points; LocalTime() builds one from a local wall-clock reading
// and ToLocal() reads one back. "Now" comes from nowSource (the system clock unless a test
// injects its own through SetNowSource).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class TimeUtils {
public:
    using DateTime = std::chrono::system_clock::time_point;

    struct LocalDateTime {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
        bool operator==(const LocalDateTime&) const = default;
    };

    static int64_t DateTimeToLong(DateTime t);   // milliseconds since the local epoch
    static int64_t DateTimeToInt(DateTime t);    // seconds since the local epoch
    static DateTime LongToDateTime(int64_t ms);  // the local epoch + ms

    // Time left until the next local midnight as "HH:MM:SS". When it reads "00:00:00" (the last
    // second of the day, or midnight itself) action runs first: the daily tasks roll over.
    static std::string RefreshTaskTime(const std::function<void()>& action);

    static DateTime LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0);
    static LocalDateTime ToLocal(DateTime t);
    static DateTime LocalEpoch();

    static DateTime Now();
    // Replaces the clock (null: back to the system clock). Singletons::resetAll() restores it.
    static void SetNowSource(std::function<DateTime()> source);

private:
    static inline std::function<DateTime()> nowSource;
};
