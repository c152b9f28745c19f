// The millisecond frame clock: engine time by default, a wall clock that may jump otherwise.

#include "game/framework/timer/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/EngineFixture.h"

namespace {

// Runs Clock inside a headless engine and checks frame time and delta time from both of its
// sources. makeClock picks the source and plugs in a fake wall clock read from wallTicks_, and
// frame moves the engine's manual clock and then runs one frame. A test changes wallTicks_ before
// calling frame, since the reading is taken per frame.
class FrameClock : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.frameStep = 0.125;
        return c;
    }
    Clock& makeClock(bool engineTime) {
        Clock& clock = engine().createNode("Clock").addComponent<Clock>();
        clock.UseEngineTime = engineTime;
        // The lambda reads wallTicks_ through this on each call, so later changes to the field
        // reach the clock.
        clock.SetWallClock([this] { return wallTicks_; });
        return clock;
    }
    void frame(double seconds) {
        // The time has to move first, or the frame would run with the old time.
        engine().manualClock()->advance(seconds);
        engine().runFrame();
    }

    std::int64_t wallTicks_ = 638'000'000'000'000'000;
};

TEST_F(FrameClock, EngineTimeCountsFromTheFirstFrame) {
    Clock& clock = makeClock(true);
    frame(0.25);
    // The first frame only sets the zero point, so its 250 ms are not counted. The next two give
    // 125 + 250 = 375.
    EXPECT_EQ(clock.FrameTime(), 0);
    frame(0.125);
    frame(0.25);
    EXPECT_EQ(clock.FrameTime(), 375);
    EXPECT_FLOAT_EQ(clock.FrameTimeSec(), 0.375f);
    EXPECT_EQ(clock.DeltaTime(), 250);
    EXPECT_EQ(clock.EngineDeltaTime(), 250);
    EXPECT_FLOAT_EQ(clock.DeltaTimeSec(), 0.25f);
}

// Wall time: the difference of two frames, never below zero.
TEST_F(FrameClock, WallTimeDeltaIsNeverNegative) {
    struct Case {
        const char* what;
        std::int64_t moveTicks;
        std::int64_t delta;
    };
    const Case cases[] = {
        {"forward 50 ms", 500'000, 50},
        {"standing still", 0, 0},
        {"set back a second", -10'000'000, 0},
        {"forward after being set back", 12'345'678, 1234},
    };
    Clock& clock = makeClock(false);
    frame(0.125);
    EXPECT_EQ(clock.FrameTime(), 0);
    // The moves add up. Ticks are 100 ns, so 500'000 make 50 ms, and 12'345'678 make 1234 with the
    // rest cut off, counted from the set-back reading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wallTicks_ += c.moveTicks;
        frame(0.125);  // engine time moves on regardless; the wall clock is what counts
        EXPECT_EQ(clock.DeltaTime(), c.delta);
    }
}

TEST(ClockTicks, TickIsAHundredNanoseconds) {
    EXPECT_EQ(Clock::TickToMilliSec(10'000), 1);
    EXPECT_EQ(Clock::TickToMilliSec(19'999), 1);
    EXPECT_EQ(Clock::TickToMilliSec(123'456'789), 12'345);
}

}  // namespace
