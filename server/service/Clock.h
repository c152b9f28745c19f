#pragma once
// The server's time, injectable: tests run a manual clock instead of waiting. Days follow one
// fixed offset from UTC (the players' time zone, UTC+8 by default), so "midnight" means the same
// instant to every server process.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace server::service {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;  // Unix seconds
};

class SystemClock final : public Clock {
public:
    std::int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start) : now_(start) {}
    std::int64_t now() const override { return now_.load(); }
    void set(std::int64_t t) { now_.store(t); }
    void advance(std::int64_t seconds) { now_.fetch_add(seconds); }

private:
    std::atomic<std::int64_t> now_;
};

// The first instant of the day after the one holding `t`, for days that start at midnight of
// the zone utcOffsetMinutes east of UTC.
constexpr std::int64_t nextMidnight(std::int64_t t, int utcOffsetMinutes) {
    constexpr std::int64_t kDay = 86400;
    const std::int64_t shift = std::int64_t{utcOffsetMinutes} * 60;
    std::int64_t local = t + shift;
    std::int64_t day = local / kDay - (local % kDay < 0 ? 1 : 0);  // floor division
    return (day + 1) * kDay - shift;
}

}  // namespace server::service
