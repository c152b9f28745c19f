/*
 * Measures milliseconds since start, from the engine's running time or from wall ticks. The zero
 * point comes from the source UseEngineTime selects when start runs, so set the flag before then.
 */
#include "game/framework/timer/Clock.h"

#include <algorithm>
#include <chrono>

#include "engine/loop/Engine.h"

namespace {
std::int64_t systemTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::int64_t Clock::Now() const {
    if (UseEngineTime) {
        const engine::Engine* e = engine();
        return e ? static_cast<std::int64_t>(e->time() * 1000.0) : 0;
    }
    return TickToMilliSec(wallTicks_ ? wallTicks_() : systemTicks());
}

void Clock::start() {
    beginTime = Now();
    frameTime = Now() - beginTime;
    // Lets DeltaTime read 30 on the wall clock until the first update.
    lastFrameTime = frameTime - 30;
}

void Clock::update(double /*dt*/) {
    lastFrameTime = frameTime;
    frameTime = Now() - beginTime;
}

// Each frame is truncated by itself: 0.0167 s reads 16, so a sum of these falls behind FrameTime.
std::int64_t Clock::EngineDeltaTime() const {
    const engine::Engine* e = engine();
    return e ? static_cast<std::int64_t>(e->deltaTime() * 1000.0) : 0;
}

std::int64_t Clock::DeltaTime() const {
    if (UseEngineTime) return EngineDeltaTime();
    return std::max<std::int64_t>(frameTime - lastFrameTime, 0);
}
