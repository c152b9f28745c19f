#pragma once
// Clock: the millisecond frame clock the timers read. Ticks once per frame (update), so every
// reader in a frame sees the same FrameTime: the ms since the clock started, as of this frame.
// UseEngineTime (default) measures with the engine's frame time; otherwise with the wall clock,
// which may jump back (DeltaTime then reads 0, never negative).

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/scene/Component.h"

class Clock : public engine::Component {
public:
    bool UseEngineTime = true;

    std::int64_t FrameTime() const { return frameTime; }
    float FrameTimeSec() const { return static_cast<float>(frameTime) / 1000.0f; }
    std::int64_t DeltaTime() const;
    // The engine's last frame duration in ms, truncated.
    std::int64_t EngineDeltaTime() const;
    float DeltaTimeSec() const { return static_cast<float>(DeltaTime()) / 1000.0f; }
    // A tick is 100 ns.
    static std::int64_t TickToMilliSec(std::int64_t tick) { return tick / 10000; }

    // Where wall time comes from, in ticks; the system clock by default. Tests set it back.
    void SetWallClock(std::function<std::int64_t()> ticksNow) { wallTicks_ = std::move(ticksNow); }

    std::string_view typeName() const override { return "Clock"; }

protected:
    void start() override;
    void update(double dt) override;

private:
    std::int64_t Now() const;

    std::int64_t beginTime = 0;
    std::int64_t frameTime = 0;
    std::int64_t lastFrameTime = 0;
    std::function<std::int64_t()> wallTicks_;
};
