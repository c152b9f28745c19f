// Timing of a single tween: delay, loops, direction, complete/kill/pause/restart, callbacks.
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/tween/TweenFixture.h"

using engine::Ease;
using engine::LoopType;
using engine::Tween;
using engine::Vec3;

namespace {

class TweenTest : public tweentest::TweenFixture {
protected:
    void SetUp() override {
        TweenFixture::SetUp();
        node = &makeNode();
    }
    float x() const { return node->localPosition().x; }
    // x from 0 to 10 in 1 s, linear, counting its events.
    Tween& slide(double duration = 1.0) {
        // The ease is set here because the manager's default is OutQuad, which would spoil the
        // simple arithmetic of x = 10 * time. The counters add up over a whole test, so tests that
        // call slide() in a loop reset the ones they check.
        return tweens()
            .localMoveX(*node, 10, duration)
            .setEase(Ease::Linear)
            .onStart([this] { ++starts; })
            .onStepComplete([this] { ++steps; })
            .onComplete([this] { ++completes; });
    }
    engine::Node* node = nullptr;
    int starts = 0, steps = 0, completes = 0;
};

TEST_F(TweenTest, EndsExactlyOnTheFrameItsTimePasses) {
    slide();
    engine().step(0.5);  // 30 frames of 1/60 s
    EXPECT_NEAR(x(), 5, 1e-4);
    // These leave the tween at 59/60 s, about x = 9.83. Sixty additions of 1/60 need not sum to
    // exactly 1 in floating point, and the next frame must finish the tween all the same.
    engine().stepFrames(29);
    EXPECT_LT(x(), 10);
    EXPECT_EQ(completes, 0);
    engine().stepFrames(1);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tweens().activeCount(), 0);
    engine().stepFrames(5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, ZeroAndTinyDurationsFinishOnTheFirstUpdate) {
    // A negative duration acts like zero, and 0.001 s fits inside one frame of 1/60 s, so each
    // ends at 10 in a single frame.
    for (double d : {0.0, 0.001, -1.0}) {
        SCOPED_TRACE(d);
        node->setLocalPosition({});
        completes = 0;
        slide(d);
        frame(1.0 / 60);
        EXPECT_EQ(x(), 10);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    slide(0.5).setDelay(0.5);
    frame(0.25);
    node->setLocalPosition({4, 0, 0});  // moved while the tween waits
    frame(0.25);
    // The delay ends with no time left over: the tween starts and reads 4 but has not moved yet.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(x(), 4);
    frame(0.25);
    EXPECT_NEAR(x(), 7, 1e-5);  // halfway from 4, not from 0
    frame(0.25);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, DelayRemainderIsPlayedInTheSameFrame) {
    slide(1.0).setDelay(0.3);
    // The delay takes 0.3 s of the frame and the slide gets the other 0.5 s, half of its length.
    frame(0.8);
    EXPECT_NEAR(x(), 5, 1e-5);
}

TEST_F(TweenTest, LoopsPlayThroughFrameBoundariesAndEndExactly) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<std::pair<double, float>> samples;  // time since start -> x
        float end;
    } cases[] = {
        {"restart", 3, LoopType::Restart, {{0.25, 2.5f}, {1.25, 2.5f}, {2.75, 7.5f}}, 10},
        {"yoyo", 2, LoopType::Yoyo, {{0.5, 5}, {1.25, 7.5f}, {1.75, 2.5f}}, 0},
        {"yoyo odd", 3, LoopType::Yoyo, {{1.25, 7.5f}, {2.5, 5}}, 10},
        {"incremental", 3, LoopType::Incremental, {{0.5, 5}, {1.5, 15}, {2.25, 22.5f}}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->setLocalPosition({});
        steps = completes = 0;
        // Each loop lasts 1 s, so a sample's whole part is the loop and its fraction the place in
        // it. Yoyo at 1.25 is a quarter of the way back, 7.5; Incremental at 2.25 has two loops of
        // 10 behind it, 22.5.
        slide().setLoops(c.loops, c.type);
        double now = 0;
        for (auto [at, expected] : c.samples) {
            frame(at - now);  // one frame, often across a loop boundary
            now = at;
            EXPECT_NEAR(x(), expected, 1e-4) << "at " << at;
        }
        // Plays the rest of the total time: for "restart" 3 - 2.75 = 0.25 s. The end value is then
        // compared exactly, as the last frame must land on it.
        frame(c.loops - now);
        EXPECT_EQ(x(), c.end);
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
        tweens().killAll();
    }
}

TEST_F(TweenTest, OneFrameCanPlaySeveralLoops) {
    slide(0.1).setLoops(5, LoopType::Restart);
    // The frame covers three loops of 0.1 s and half of the fourth. The later 10 s frame has far
    // more time than is left, yet the steps must stop at 5.
    frame(0.35);
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(x(), 5, 1e-4);
    frame(10);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(x(), 10);
}

TEST_F(TweenTest, EndlessLoopsKeepPlayingUntilKilled) {
    Tween& t = slide().setLoops(Tween::kInfinite, LoopType::Yoyo);
    engine::TweenHandle h = t;
    // Ten loops are done and the eleventh runs forward again, so x is 2.5. elapsed() counts the
    // time of all loops, not only the current one.
    frame(10.25);
    EXPECT_NEAR(x(), 2.5, 1e-3);
    EXPECT_EQ(steps, 10);
    EXPECT_TRUE(h.isPlaying());
    EXPECT_NEAR(t.elapsed(), 10.25, 1e-9);
    h.kill();
    frame(0.5);
    EXPECT_NEAR(x(), 2.5, 1e-3);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(h);
}

TEST_F(TweenTest, EndlessLoopsOfNothingPlayOnce) {
    slide(0).setLoops(-1);
    frame(0.1);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(log_.contains("Tween>>>>endless loops of a zero-length tween play once"));
}

TEST_F(TweenTest, CompleteAndKillEndDifferently) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> act;
        float x;
        int completes;
    } cases[] = {
        {"complete", [](Tween& t) { t.complete(); }, 10, 1},
        {"kill", [](Tween& t) { t.kill(); }, 2.5f, 0},
        {"kill completing", [](Tween& t) { t.kill(true); }, 10, 1},
        {"complete twice", [](Tween& t) { t.complete(); t.complete(); t.kill(true); }, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->setLocalPosition({});
        completes = 0;
        Tween& t = slide();
        engine::TweenHandle h = t;
        frame(0.25);
        // Completing jumps to 10 while a plain kill leaves x at 2.5. Repeated calls through t
        // before the next frame must not raise a second completion.
        c.act(t);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(completes, c.completes);
        EXPECT_FALSE(h);
        frame(1);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(completes, c.completes);
    }
}

TEST_F(TweenTest, CompletingBeforeTheStartReadsTheStartValue) {
    node->setLocalPosition({4, 0, 0});
    Tween& t = slide().setDelay(5).setRelative();
    // No frame has run, so complete() must skip the delay, read the start value and fire onStart
    // by itself. The relative target is 4 + 10 = 14.
    t.complete();
    EXPECT_EQ(x(), 14);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, CompletingAnEndlessLoopEndsItsCurrentLoop) {
    Tween& t = slide().setLoops(-1, LoopType::Yoyo);
    frame(1.25);  // second loop, on its way back
    // Endless loops have no last end to jump to, so the loop in play decides: the second yoyo loop
    // ends at 0. One step came from the frame and one from complete().
    t.complete();
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, PauseHoldsTimeAndPlayResumes) {
    Tween& t = slide();
    frame(0.25);
    t.pause();
    EXPECT_FALSE(t.isPlaying());
    EXPECT_TRUE(t.isActive());
    // The 5 s spent paused are not made up later: 0.25 s before and 0.5 s after give 7.5.
    frame(5);
    EXPECT_NEAR(x(), 2.5, 1e-5);
    EXPECT_EQ(tweens().playingCount(), 0);
    EXPECT_EQ(tweens().activeCount(), 1);
    t.play();
    frame(0.5);
    EXPECT_NEAR(x(), 7.5, 1e-5);
}

TEST_F(TweenTest, PlayBackwardsReturnsToTheStartFromWhereItIs) {
    // Auto-kill is off so that t stays valid after reaching an end. Arriving back at the start
    // counts as a completion too, so playing forward again makes it two.
    Tween& t = slide().setAutoKill(false);
    frame(0.6);
    t.playBackwards();
    frame(0.3);
    EXPECT_NEAR(x(), 3, 1e-5);
    EXPECT_EQ(completes, 0);
    frame(0.5);  // needs only 0.3 of it
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(t.isComplete());
    EXPECT_TRUE(t.isActive());  // kept: auto-kill is off
    t.playForward();
    frame(2);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, FinishedTweenKeptAliveCanBePlayedBackAndRestarted) {
    Tween& t = slide().setAutoKill(false).setDelay(0.2);
    frame(1.2);
    EXPECT_EQ(x(), 10);
    t.playBackwards();
    frame(0.25);  // no delay going back
    EXPECT_NEAR(x(), 7.5, 1e-5);
    // restart() puts x back to 0 at once and runs the delay again, but onStart is not fired a
    // second time.
    t.restart();
    EXPECT_EQ(x(), 0);
    frame(0.2);
    EXPECT_EQ(x(), 0);  // the delay again
    frame(0.5);
    EXPECT_NEAR(x(), 5, 1e-5);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, BackwardsLoopsUnwindEveryLoop) {
    Tween& t = slide().setLoops(3, LoopType::Incremental).setAutoKill(false);
    // The tween never gets to its forward end at 3 s, so the single completion is the one at the
    // start. Going back 1 s crosses from the third loop into the second: 25 - 10 = 15.
    frame(2.5);
    EXPECT_NEAR(x(), 25, 1e-4);
    t.playBackwards();
    frame(1.0);
    EXPECT_NEAR(x(), 15, 1e-4);
    frame(5);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, FromAppliesTheGivenValueAtOnceAndPlaysToTheCurrentOne) {
    struct Case {
        const char* name;
        bool relative;
        float first, mid;
    } cases[] = {{"absolute", false, 10, 6.5f}, {"relative", true, 13, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->setLocalPosition({3, 0, 0});
        completes = 0;
        Tween& t = slide();
        // setRelative() comes first because from() applies its value right away: 3 + 10 = 13 when
        // relative, 10 when absolute. Both then play to 3, passing 8 and 6.5 halfway.
        t.setRelative(c.relative).from();
        EXPECT_EQ(x(), c.first);  // before any frame
        frame(0.5);
        EXPECT_NEAR(x(), c.mid, 1e-5);
        frame(0.5);
        EXPECT_EQ(x(), 3);
    }
}

TEST_F(TweenTest, EaseShapesTheMiddleButNotTheEnds) {
    tweens().localMoveX(*node, 10, 1).setEase(Ease::OutQuad);
    frame(0.5);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75; linear would give 5.
    EXPECT_NEAR(x(), 7.5, 1e-5);
    frame(0.5);
    EXPECT_EQ(x(), 10);
}

TEST_F(TweenTest, DefaultEaseIsTheManagersAndCanBeChanged) {
    EXPECT_EQ(tweens().localMoveX(*node, 10, 1).ease(), Ease::OutQuad);
    tweens().setDefaultEase(Ease::InOutSine);
    EXPECT_EQ(tweens().localMoveX(*node, 10, 1).ease(), Ease::InOutSine);
    EXPECT_EQ(tweens().sequence().ease(), Ease::Linear);
}

TEST_F(TweenTest, ReportsItsDurationsAndProgress) {
    Tween& t = slide(0.5).setLoops(4, LoopType::Yoyo).setDelay(1);
    EXPECT_DOUBLE_EQ(t.duration(), 0.5);
    EXPECT_DOUBLE_EQ(t.totalDuration(), 2.0);
    // Of the 1.75 s, 1 s is delay, which neither elapsed() nor totalDuration() counts. The other
    // 0.75 s is one loop of 0.5 s and half of the next.
    frame(1.75);
    EXPECT_NEAR(t.elapsed(), 0.75, 1e-9);
    EXPECT_EQ(t.completedLoops(), 1);
    EXPECT_TRUE(std::isinf(slide().setLoops(-1).totalDuration()));
}

TEST_F(TweenTest, EventsOfAFrameComeInOrder) {
    tweens()
        .localMoveX(*node, 10, 0.5)
        .setLoops(2)
        .onStart(note("start"))
        .onUpdate(note("update"))
        .onStepComplete(note("step"))
        .onComplete(note("complete"));
    // This frame crosses the first loop's end at 0.5 s, and that step is reported ahead of the
    // frame's one update. In the last frame the update comes first, then the final step and the
    // completion.
    frame(0.75);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "step", "update"}));
    events.clear();
    frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "step", "complete"}));
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenGoesOn) {
    slide().onUpdate([] { throw std::runtime_error("boom"); });
    // Had the exception left runFrame(), the test would stop here. The tween is not ended by it
    // and still arrives at 10.
    frame(0.5);
    frame(0.5);
    EXPECT_TRUE(log_.contains("Tween>>>>onUpdate threw: boom"));
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(completes, 1);
}

}  // namespace
