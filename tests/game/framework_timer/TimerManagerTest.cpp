// Timers driven by real frames of the headless engine on its manual clock. Frames are
// binary-exact lengths (125 ms by default) so the clock's millisecond FrameTime is exact.

#include "game/framework/timer/TimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

using Ms = std::int64_t;

// Tests TimerManager by running engine frames and noting in which millisecond each handler is
// called. SetUp clears the singletons, starts the engine, fetches the manager and runs one frame,
// so each test begins at time 0. From there frame and runTo move time on, and timers fire only
// inside those frames, at the first one that reaches the due time. Handlers mostly record into
// local variables by reference, and log_ holds the lines that errors() filters.
class Timers : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.frameStep = 0.125;
        c.maxDeltaTime = 10.0;  // late frames are part of what is tested
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        tm_ = &TimerManager::Ins();
        engine().stepFrames(1);  // the clock starts in this frame
        ASSERT_EQ(now(), 0);
    }
    // Singletons are reset while the engine still exists, because the manager sits on one of its
    // nodes.
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    TimerManager& tm() { return *tm_; }
    Ms now() { return tm_->GetClock()->FrameTime(); }
    void frame(int ms) {
        engine().manualClock()->advance(ms / 1000.0);
        engine().runFrame();
    }
    // Steps in 125 ms frames and stops at the first one at or past ms, so from 0 runTo(600) ends
    // at 625. It does nothing if that time has already been reached.
    void runTo(Ms ms) {
        while (now() < ms) frame(125);
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& r : log_.records())
            if (r.level == engine::LogLevel::Error) out.push_back(r.line);
        return out;
    }

    TimerManager* tm_ = nullptr;
};

TEST_F(Timers, OneShotFiresOnceInTheFirstFrameThatReachesItsInterval) {
    // Starting at 500 shows that the interval counts from the call, not from zero: 500 + 1000 =
    // 1500, and the frame at 1375 is still too early.
    runTo(500);
    std::vector<Ms> fired;
    tm().SetOnceTimer(1000, [&] { fired.push_back(now()); });
    runTo(1375);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(tm().Count(), 1);
    frame(125);
    EXPECT_EQ(fired, std::vector<Ms>{1500});
    EXPECT_EQ(tm().Count(), 0);
    runTo(4000);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(Timers, RepeatTimerReportsEachBoutThenEnds) {
    std::vector<std::pair<int, Ms>> bouts;
    // With 125 ms frames, 400 is first reached at 500. The second bout is due at 500 + 400 = 900
    // and fires at 1000, and then the two bouts are used up.
    tm().SetRepeatTimer(400, 2, nullptr, [&](int b) { bouts.emplace_back(b, now()); });
    runTo(2000);
    EXPECT_EQ(bouts, (std::vector<std::pair<int, Ms>>{{1, 500}, {2, 1000}}));
    EXPECT_EQ(tm().Count(), 0);
}

TEST_F(Timers, EndingTimerCallsOnceHandlerThenEndHandler) {
    std::vector<std::string> calls;
    // The end handler is the third argument and the per-bout handler the fourth, the reverse of
    // the order in which they are called.
    tm().SetRepeatTimer(250, 1, [&] { calls.push_back("end"); }, [&](int b) { calls.push_back("once " + std::to_string(b)); });
    runTo(500);
    EXPECT_EQ(calls, (std::vector<std::string>{"once 1", "end"}));
}

// The next interval counts from the frame that fired, so lateness is never made up.
TEST_F(Timers, LateFramesPushEveryLaterFiringBack) {
    struct Case {
        const char* what;
        int interval;
        std::vector<int> frames;  // frame lengths in ms
        std::vector<Ms> firings;
    };
    // In the second row the 1250 ms frame fires late, and the next two firings each need eight
    // more frames of 125 ms: 2250, then 3250, not 2000 and 3000. In the third row two intervals of
    // 100 fit in each 250 ms frame, yet the timer fires just once per frame.
    const Case cases[] = {
        {"regular frames", 1000, std::vector<int>(24, 125), {1000, 2000, 3000}},
        {"one late frame", 1000, {1250, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125},
         {1250, 2250, 3250}},
        {"frames longer than the interval", 100, {250, 250, 250}, {250, 500, 750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the endless timer of the previous row. Time itself is not reset, which is why
        // firings are measured from start.
        tm().KillALl();
        std::vector<Ms> firings;
        const Ms start = now();
        tm().SetRepeatTimer(c.interval, -1, nullptr, [&](int) { firings.push_back(now() - start); });
        for (int ms : c.frames) frame(ms);
        EXPECT_EQ(firings, c.firings);
        EXPECT_EQ(tm().Count(), 1) << "a timer repeating -1 times never ends";
    }
}

TEST_F(Timers, FixedIdOneShotRefusesASecondWhileActive) {
    int first = 0, second = 0;
    auto a = tm().SetOnceTimer(TimerDef::lottery, 1000, [&] { ++first; });
    // The refused timer would have been due at 250, so running to 1000 also proves that it was
    // never queued. The first one keeps its own interval and handler.
    auto b = tm().SetOnceTimer(TimerDef::lottery, 250, [&] { ++second; });
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{"TimerManager>>>>SetTimer==>>lottery is exist"});
    runTo(1000);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Once it has ended the id is free again.
    EXPECT_NE(tm().SetOnceTimer(TimerDef::lottery, 250, [] {}), nullptr);
}

TEST_F(Timers, RepeatTimersMayShareAnIdAndLookupsReachTheOlder) {
    auto older = tm().SetRepeatTimer(TimerDef::lottery, 1000, -1, nullptr);
    auto newer = tm().SetRepeatTimer(TimerDef::lottery, 500, -1, nullptr);
    EXPECT_EQ(tm().Count(), 2);
    EXPECT_EQ(tm().GetTimer(TimerDef::lottery), older);
    // Only the older of the two changes: its interval becomes 300 while the newer one keeps 500.
    EXPECT_EQ(tm().ModifyTimerElapse(TimerDef::lottery, 300), older);
    EXPECT_EQ(older->Elapse, 300);
    EXPECT_EQ(newer->Elapse, 500);
    // One kill removes one timer. With the older gone, the same id now finds the newer.
    tm().KillTimer(TimerDef::lottery);
    EXPECT_EQ(tm().GetTimer(TimerDef::lottery), newer);
}

TEST_F(Timers, KillingAnIdThatIsNotActiveOnlyLogs) {
    // The second id has no name to print, so the log line shows its number.
    const std::pair<TimerDef, const char*> cases[] = {
        {TimerDef::lottery, "TimerManager>>>>KillTimer==>>lottery is not exist"},
        {static_cast<TimerDef>(7), "TimerManager>>>>KillTimer==>>7 is not exist"},
    };
    // An unrelated timer that must survive both failed kills, so the count stays at 1.
    tm().SetOnceTimer(5000, [] {});
    for (auto& [id, line] : cases) {
        SCOPED_TRACE(line);
        log_.clear();
        tm().KillTimer(id, true);
        EXPECT_EQ(errors(), std::vector<std::string>{line});
        EXPECT_EQ(tm().Count(), 1);
    }
}

TEST_F(Timers, KillTimerRunsTheEndHandlerOnlyWhenAsked) {
    // The second round can use the same id because the kill in the first has freed it.
    for (bool isExecute : {true, false}) {
        SCOPED_TRACE(isExecute);
        int ended = 0;
        auto t = tm().SetOnceTimer(TimerDef::lottery, 500, [&] { ++ended; });
        tm().KillTimer(TimerDef::lottery, isExecute);
        EXPECT_EQ(ended, isExecute ? 1 : 0);
        EXPECT_EQ(tm().Count(), 0);
        // Runs well past the 500 ms interval, to show that a killed timer does not fire later,
        // whether or not its handler ran at the kill.
        runTo(now() + 1000);
        EXPECT_EQ(ended, isExecute ? 1 : 0);
    }
}

TEST_F(Timers, AutomaticIdsStartAtThree) {
    EXPECT_EQ(tm().SetOnceTimer(100, [] {})->EventID, static_cast<TimerDef>(3));
    EXPECT_EQ(tm().SetRepeatTimer(100, 2, nullptr)->EventID, static_cast<TimerDef>(4));
    // A timer with a fixed id does not use up an automatic number, so the one after it gets 5, not
    // 6.
    EXPECT_EQ(tm().SetOnceTimer(TimerDef::lottery, 100, [] {})->EventID, TimerDef::lottery);
    EXPECT_EQ(tm().SetOnceTimer(100, [] {})->EventID, static_cast<TimerDef>(5));
}

TEST_F(Timers, HandlerMayKillItsOwnTimer) {
    std::vector<int> bouts;
    // Declared first and captured by reference, because the pointer is known only after
    // SetRepeatTimer returns. That is in time, as the handler first runs in a later frame.
    std::shared_ptr<LogicTimer> self;
    self = tm().SetRepeatTimer(250, -1, nullptr, [&](int b) {
        bouts.push_back(b);
        // The kill comes while the manager is still calling this handler. The timer would repeat
        // forever, so an end after bout 2 is due to KillSelf alone.
        if (b == 2) self->KillSelf(false);
    });
    runTo(2000);
    EXPECT_EQ(bouts, (std::vector<int>{1, 2}));
    EXPECT_EQ(tm().Count(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Timers, EndHandlerMayStartTheNextTimer) {
    std::vector<Ms> chain;
    // A named std::function lets the handler pass itself on. It is captured by reference, so it
    // has to live until the last timer has fired.
    std::function<void()> next = [&] {
        chain.push_back(now());
        // The third call starts nothing, which ends the chain. Each link counts from the frame
        // that fired the one before: 250, 500, 750.
        if (chain.size() < 3) tm().SetOnceTimer(250, next);
    };
    tm().SetOnceTimer(250, next);
    runTo(2000);
    EXPECT_EQ(chain, (std::vector<Ms>{250, 500, 750}));
    EXPECT_EQ(tm().Count(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Timers, PassIndexGoesOnPastRemovalsAndIntoAdditions) {
    std::vector<std::pair<std::string, Ms>> fired;
    // A ends at 250 and leaves the list, so B moves into A's place after the index has passed it.
    tm().SetOnceTimer(250, [&] { fired.emplace_back("A", now()); });
    tm().SetOnceTimer(250, [&] { fired.emplace_back("B", now()); });
    // C's first firing adds D, due at once; the same pass reaches it.
    tm().SetRepeatTimer(1000, -1, nullptr, [&](int b) {
        fired.emplace_back("C", now());
        if (b == 1) tm().SetOnceTimer(0, [&] { fired.emplace_back("D", now()); });
    });
    runTo(1000);
    // B was due at 250 like A, but that pass skips it, so it fires one frame later, at 375. D has
    // interval 0 and stands behind C in the list, so it still fires at 1000.
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, Ms>>{{"A", 250}, {"B", 375}, {"C", 1000}, {"D", 1000}}));
}

TEST_F(Timers, ThrowingHandlerIsLoggedAndThePassGoesOn) {
    std::vector<int> seen;
    bool thrown = false;
    int endedX = 0;
    std::vector<Ms> endedY;
    // Bout 2 is the last one asked for, so the throw hits just where the timer would otherwise
    // end.
    tm().SetRepeatTimer(250, 2, [&] { ++endedX; }, [&](int b) {
        seen.push_back(b);
        if (b == 2 && !thrown) {
            thrown = true;
            throw std::runtime_error("odd bout");
        }
    });
    tm().SetOnceTimer(500, [&] { endedY.push_back(now()); });

    runTo(500);
    EXPECT_EQ(errors(), std::vector<std::string>{"TimerManager>>>>odd bout"});
    EXPECT_EQ(endedX, 0) << "a throw in the last bout skips the end";
    EXPECT_EQ(endedY, std::vector<Ms>{500}) << "the timer after the thrower still fires";
    // The timer left is the thrower: the exception kept it from being removed, while the one-shot
    // has ended.
    EXPECT_EQ(tm().Count(), 1);

    runTo(750);
    // Bout 2 was already counted when it threw, so the next one is numbered 3. It passes the
    // required 2 and the timer ends normally.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(endedX, 1);
    EXPECT_EQ(tm().Count(), 0);
}

TEST_F(Timers, ModifiedIntervalKeepsTheCurrentStart) {
    int fired = 0;
    tm().SetOnceTimer(TimerDef::lottery, 1000, [&] { ++fired; });
    runTo(500);
    auto t = tm().ModifyTimerElapse(TimerDef::lottery, 600);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Elapse, 600);
    EXPECT_EQ(t->BeginTime, 0);
    // The start stays at 0, so the new due time is 600 and the frame at 625 fires it. Counting
    // from the change at 500 would give 1100.
    runTo(500 + 125);
    EXPECT_EQ(fired, 1);

    log_.clear();
    // The timer has ended, so there is nothing to modify. Unlike KillTimer, this miss returns null
    // without logging.
    EXPECT_EQ(tm().ModifyTimerElapse(TimerDef::lottery, 600), nullptr);
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(Timers, RecordsComeBackThroughAPoolOfTen) {
    int called = 0;
    // Holding all twelve records keeps those that the pool does not take alive, so a new record
    // cannot land on an old address and pass for a reused one.
    std::vector<std::shared_ptr<LogicTimer>> first;
    for (int i = 0; i < 12; ++i)
        first.push_back(tm().SetRepeatTimer(100, 3, [&] { ++called; }, [&](int) { ++called; }));
    tm().KillALl();
    EXPECT_EQ(tm().Count(), 0);
    EXPECT_EQ(called, 0) << "KillALl calls no handler";
    EXPECT_FALSE(first[0]->EndHandler) << "recycled records let go of their handlers";

    // One more than the pool holds: rounds 0 to 9 reuse first[0] to first[9], and round 10 has to
    // get a record that is none of the twelve.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        auto t = tm().SetOnceTimer(100, [] {});
        if (i < TimerManager::kPoolSize) {
            EXPECT_EQ(t, first[static_cast<std::size_t>(i)]) << "oldest recycled record first";
            // A reused record must not carry over its old life, which had three required bouts and
            // a per-bout handler.
            EXPECT_EQ(t->bouts, 0);
            EXPECT_EQ(t->RequiredTimes, 1);
            EXPECT_FALSE(t->OnceHander);
        } else {
            for (auto& old : first) EXPECT_NE(t, old);
        }
    }
}

TEST_F(Timers, ManagerLivesOnAPersistentNodeAndKeepsTimingAcrossScenes) {
    engine::Node& node = tm().node();
    EXPECT_EQ(node.name(), "TimerManager");
    EXPECT_TRUE(node.persistent());
    EXPECT_EQ(node.getComponent<Clock>(), tm().GetClock());

    int fired = 0;
    tm().SetRepeatTimer(500, -1, nullptr, [&](int) { ++fired; });
    engine().registerScene("Next", [](engine::Node&) {});
    // The scene changes while the timer is running. Firings at 500 and 1000 still give two, so
    // neither the timer nor the clock was lost.
    engine().loadScene("Next");
    runTo(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(&TimerManager::Ins(), tm_);
}

}  // namespace
