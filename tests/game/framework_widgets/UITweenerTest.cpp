/*
 * Runs the tween components on real nodes, steps the engine to chosen times and compares the
 * animated value with one worked out by hand. Scale, position, rotation and alpha are reduced to
 * one number through a table, so the same style cases run on all four; separate tests cover
 * rotation paths, delay, stop, replay, cloning and removal. Where a test calls Play, the settings
 * go on the component first and a frame passes before the run begins. Runs live in the engine's
 * tween manager, whose active count shows whether anything was left behind.
 */
#include "game/framework/widgets/UITweener.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tween/TweenManager.h"
#include "engine/ui/CanvasGroup.h"
#include "game/framework/widgets/TweenAlpha.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/TweenRotation.h"
#include "game/framework/widgets/TweenScale.h"
#include "game/framework/widgets/TweenTransform.h"
#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Ease;
using engine::Node;
using engine::Vec3;
using engine::ui::CanvasGroup;

namespace {

// One tween component seen as a single number: `add` puts it on a node with its two ends made
// from a and b, `read` turns the node's animated value back into that number, `write` sets it.
struct Kind {
    const char* name;
    std::function<UITweener&(Node&, float a, float b)> add;
    std::function<float(const Node&)> read;
    std::function<void(Node&, float)> write;
};

const Kind kKinds[] = {
    {"TweenScale",
     [](Node& n, float a, float b) -> UITweener& {
         auto& t = n.addComponent<TweenScale>();
         t.from = {a, a, a};
         t.to = {b, b, b};
         return t;
     },
     [](const Node& n) { return n.localScale().x; }, [](Node& n, float v) { n.setLocalScale({v, v, v}); }},
    {"TweenPosition",
     [](Node& n, float a, float b) -> UITweener& {
         auto& t = n.addComponent<TweenPosition>();
         // x and y get different factors; read divides x by 100, so a sample of 1.25 stands for x
         // = 125.
         t.from = {100 * a, -40 * a, 0};
         t.to = {100 * b, -40 * b, 0};
         return t;
     },
     [](const Node& n) { return n.localPosition().x / 100; }, [](Node& n, float v) { n.setLocalPosition({100 * v, -40 * v, 0}); }},
    {"TweenRotation",
     [](Node& n, float a, float b) -> UITweener& {
         auto& t = n.addComponent<TweenRotation>();
         // The ends 1 and 2 become 60 and 120 degrees, less than half a turn apart, so literal and
         // short-way rotation agree and the shared samples fit.
         t.from = {0, 0, 60 * a};
         t.to = {0, 0, 60 * b};
         return t;
     },
     [](const Node& n) { return n.localEulerAngles().z / 60; }, [](Node& n, float v) { n.setLocalEulerAngles({0, 0, 60 * v}); }},
    {"TweenAlpha",
     [](Node& n, float a, float b) -> UITweener& {
         // TweenAlpha animates the node's CanvasGroup and does nothing without one.
         n.addComponent<CanvasGroup>();
         auto& t = n.addComponent<TweenAlpha>();
         // Halving maps the ends 1 and 2 to 0.5 and 1, inside alpha's range of 0 to 1.
         t.from = a / 2;
         t.to = b / 2;
         return t;
     },
     [](const Node& n) { return n.getComponent<CanvasGroup>()->alpha() * 2; },
     [](Node& n, float v) { n.getComponent<CanvasGroup>()->setAlpha(v / 2); }},
};

struct Sample {
    double at;  // seconds since Play
    float value;
};

class TweenerTest : public widgettest::WidgetScene {
protected:
    Node& target(const std::string& name = "Target") { return rectNode(name, {0, 0}, {100, 100}); }
    // Steps the engine to each sample time and checks the value there.
    void expectSamples(const Node& n, const std::function<float(const Node&)>& read, const std::vector<Sample>& samples,
                       double& clock) {
        // Samples must be in rising order, since each step is the difference from the last time;
        // clock is passed by reference and ends at the last sample.
        for (const Sample& s : samples) {
            engine().step(s.at - clock);
            clock = s.at;
            EXPECT_NEAR(read(n), s.value, 1e-3) << "at " << s.at << " s";
        }
    }
};

// ---------------------------------------------------------------- styles

TEST_F(TweenerTest, EveryComponentRunsEveryStyleBetweenItsEnds) {
    struct Case {
        const char* what;
        TweenStyle style;
        Ease ease;
        std::optional<float> before;  // the value when Play is called, when it matters
        std::vector<Sample> samples;  // from 1 to 2 over 1 s
        int finished;                 // onFinished calls at the end
        bool playing;                 // still running at the end
    };
    // Halfway, out-quad gives 1 - 0.5 * 0.5 = 0.75, so a run from 1 to 2 reads 1.75; the way back
    // of Repeatedly starts its ease anew and reads 2 - 0.75 = 1.25 at 1.5 s. PingPong begun at 1.5
    // spends its first second between 1.5 and 2, hence 1.75 at 0.5 s, then swings over the full
    // range. Of these styles Once alone calls onFinished, even though Repeatedly stops too.
    const Case cases[] = {
        {"Once reaches `to` and finishes once", TweenStyle::Once, Ease::Linear, 1.7f,
         {{0, 1}, {0.25, 1.25}, {1.0, 2}, {3.0, 2}}, 1, false},
        {"Once eases out-quad by default", TweenStyle::Once, Ease::OutQuad, {}, {{0.5, 1.75}, {1.0, 2}}, 1, false},
        {"Loop starts again from `from`", TweenStyle::Loop, Ease::Linear, {},
         {{0.25, 1.25}, {1.25, 1.25}, {2.5, 1.5}, {7.75, 1.75}}, 0, true},
        {"Repeatedly goes back once and stops", TweenStyle::Repeatedly, Ease::Linear, {},
         {{0.25, 1.25}, {1.25, 1.75}, {2.0, 1}, {4.0, 1}}, 0, false},
        {"Repeatedly eases the way back on its own", TweenStyle::Repeatedly, Ease::OutQuad, {},
         {{0.5, 1.75}, {1.5, 1.25}, {2.0, 1}}, 0, false},
        {"PingPong alternates forever", TweenStyle::PingPong, Ease::Linear, 1.f,
         {{0.25, 1.25}, {1.25, 1.75}, {2.25, 1.25}, {3.75, 1.25}, {10.5, 1.5}, {21.5, 1.5}}, 0, true},
        {"PingPong starts from the current value", TweenStyle::PingPong, Ease::Linear, 1.5f,
         {{0, 1.5}, {0.5, 1.75}, {1.0, 2}, {2.0, 1}, {3.0, 2}}, 0, true},
    };
    for (const Kind& kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            Node& n = target();
            UITweener& t = kind.add(n, 1, 2);
            t.style = c.style;
            t.ease = c.ease;
            t.duration = 1;
            int finished = 0;
            t.onFinished = [&] { ++finished; };
            frame();
            // Written after the frame and right before Play. With Once the value 1.7 must give way
            // to `from` immediately; with PingPong it is where the run begins.
            if (c.before) kind.write(n, *c.before);
            t.Play(true);
            double clock = 0;
            expectSamples(n, kind.read, c.samples, clock);
            EXPECT_EQ(finished, c.finished);
            EXPECT_EQ(t.IsPlaying(), c.playing);
            // Loop and PingPong are still running here, so for them the count of 0 below proves
            // that destroying the node ends live tweens.
            n.destroy();
            frame();
            EXPECT_EQ(engine().tweens().activeCount(), 0) << "a destroyed node ends its tweens";
        }
    }
}

TEST_F(TweenerTest, ReverseRunsFromToBackToFrom) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Node& n = target();
        UITweener& t = kind.add(n, 1, 2);
        t.ease = Ease::Linear;
        t.duration = 1;
        int finished = 0;
        t.onFinished = [&] { ++finished; };
        frame();
        t.PlayReverse();
        double clock = 0;
        // Reverse starts at `to`: 2 at once, 2 - 0.25 = 1.75 after a quarter, and it finishes at
        // 1.
        expectSamples(n, kind.read, {{0, 2}, {0.25, 1.75}, {1.0, 1}, {2.0, 1}}, clock);
        EXPECT_EQ(finished, 1);
        n.destroy();
        frame();
    }
}

TEST_F(TweenerTest, RotationOnceTurnsLiterallyOtherStylesTheShortWay) {
    struct Case {
        const char* what;
        TweenStyle style;
        float from, to, before;
        std::vector<Sample> samples;  // z in degrees
    };
    // Once goes from 350 to 10 through 180, taking the numbers literally. The others shift the
    // target by full turns until it lies within half a turn: 10 becomes 370, so Loop is at 360
    // halfway, and 270 becomes -90. From 330, PingPong goes down to 270 and then back to 0 taken
    // as 360, so it is at 315 at 1.5 s.
    const Case cases[] = {
        {"Once past a full turn", TweenStyle::Once, 0, 450, 0, {{0.5, 225}, {1.0, 450}}},
        {"Once the long way back", TweenStyle::Once, 350, 10, 0, {{0.5, 180}, {1.0, 10}}},
        {"Loop across 360", TweenStyle::Loop, 350, 10, 0, {{0.5, 360}, {1.5, 360}, {2.75, 365}}},
        {"Repeatedly", TweenStyle::Repeatedly, 0, 270, 0, {{0.5, -45}, {1.0, -90}, {1.5, -45}, {2.5, 0}}},
        {"PingPong", TweenStyle::PingPong, 0, 270, 0, {{0.5, -45}, {1.5, -45}, {2.75, -67.5}, {5.75, -22.5}}},
        {"PingPong from the current angle", TweenStyle::PingPong, 0, 270, 330, {{0.5, 300}, {1.5, 315}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node& n = target();
        n.setLocalEulerAngles({0, 0, c.before});
        auto& t = n.addComponent<TweenRotation>();
        t.from = {0, 0, c.from};
        t.to = {0, 0, c.to};
        t.style = c.style;
        t.ease = Ease::Linear;
        t.duration = 1;
        frame();
        t.Play(true);
        double clock = 0;
        expectSamples(n, [](const Node& m) { return m.localEulerAngles().z; }, c.samples, clock);
        n.destroy();
        frame();
    }
}

TEST(TweenRotationShortWay, EndsOnTheTargetModulo360WithinHalfATurn) {
    struct Case {
        float start, target, expected;
    };
    // The result keeps the target's direction but lies at most 180 from the start: -170 to 170
    // would be a turn of 340, so 360 comes off and gives -190. Exactly half a turn stays as it is:
    // 0 to 180 remains 180.
    const Case cases[] = {{0, 270, -90}, {350, 10, 370}, {10, 350, -10}, {0, 720, 0}, {-170, 170, -190}, {0, 180, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target));
        // x and z carry the same case while y stays 0, which shows that each axis is handled on
        // its own.
        Vec3 got = TweenRotation::ShortWay({c.start, 0, c.start}, {c.target, 0, c.target});
        EXPECT_NEAR(got.x, c.expected, 1e-4);
        EXPECT_NEAR(got.z, c.expected, 1e-4);
        EXPECT_NEAR(got.y, 0, 1e-4);
    }
}

// ---------------------------------------------------------------- playing

TEST_F(TweenerTest, DelayLeavesTheValueAloneUntilItIsOver) {
    Node& n = target();
    // 0.7 is neither end of the tween, so a value written during the delay would be noticed.
    n.setLocalScale({0.7f, 0.7f, 0.7f});
    auto& t = n.addComponent<TweenScale>();
    t.from = {1, 1, 1};
    t.to = {2, 2, 2};
    t.ease = Ease::Linear;
    t.duration = 1;
    t.delay = 0.5f;
    int delayOver = 0, finished = 0;
    t.onDelayFinished = [&] { ++delayOver; };
    t.onFinished = [&] { ++finished; };
    frame();
    t.Play(true);
    EXPECT_TRUE(t.IsPlaying());
    engine().step(0.45);
    EXPECT_FLOAT_EQ(n.localScale().x, 0.7f);
    EXPECT_EQ(delayOver, 0);
    engine().step(0.05);
    EXPECT_EQ(delayOver, 1);
    // The run starts in the frame the delay ends: one frame of it has played.
    EXPECT_NEAR(n.localScale().x, 1 + 1.0 / 60, 1e-3);
    engine().step(1.0);
    EXPECT_FLOAT_EQ(n.localScale().x, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(delayOver, 1);
}

TEST_F(TweenerTest, StopDropsAStartThatWaitsOutItsDelay) {
    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.from = {1, 1, 1};
    t.to = {2, 2, 2};
    t.delay = 0.5f;
    frame();
    t.Play(true);
    engine().step(0.25);
    t.Stop();
    // This reaches well past the 0.5 s delay; a start that survived Stop would have moved the
    // scale away from 1.
    engine().step(2);
    EXPECT_EQ(n.localScale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(t.IsPlaying());
}

TEST_F(TweenerTest, PlayingAgainReplacesTheRunningRun) {
    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.from = {1, 1, 1};
    t.to = {2, 2, 2};
    t.ease = Ease::Linear;
    t.duration = 1;
    int finished = 0;
    t.onFinished = [&] { ++finished; };
    frame();
    t.Play(true);
    engine().step(0.5);
    t.Play(true);  // starts over from `from`
    EXPECT_FLOAT_EQ(n.localScale().x, 1);
    // Now 1.25 s after the first Play, the old run would have been over and have called
    // onFinished; the new one, 0.75 s in, stands at 1.75.
    engine().step(0.75);
    EXPECT_NEAR(n.localScale().x, 1.75, 1e-3);
    EXPECT_EQ(finished, 0) << "the replaced run neither finishes nor fights the new one";
    engine().step(0.25);
    EXPECT_FLOAT_EQ(n.localScale().x, 2);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenerTest, PlayForwardFirstCompletesEveryRunningTween) {
    Node& other = target("Other");
    auto& running = other.addComponent<TweenPosition>();
    running.from = {0, 0, 0};
    running.to = {300, 0, 0};
    running.duration = 2;
    int otherFinished = 0;
    running.onFinished = [&] { ++otherFinished; };
    Node& plain = target("Plain");
    // This tween belongs to no UITweener, yet PlayForward must complete it too: it acts on the
    // tween manager as a whole.
    engine().tweens().localMove(plain, {0, 500, 0}, 3);

    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.from = {0, 0, 0};
    t.to = {1, 1, 1};
    t.ease = Ease::Linear;
    t.duration = 1;
    frame();
    running.Play(true);
    engine().step(0.5);

    // The other tween is 0.5 s into its 2 s; completing it jumps to its end and calls its
    // onFinished.
    t.PlayForward();
    EXPECT_EQ(other.localPosition(), (Vec3{300, 0, 0}));
    EXPECT_EQ(otherFinished, 1);
    EXPECT_EQ(plain.localPosition(), (Vec3{0, 500, 0}));
    EXPECT_FLOAT_EQ(n.localScale().x, 0) << "its own run starts after the others were completed";
    engine().step(0.5);
    EXPECT_NEAR(n.localScale().x, 0.5, 1e-3);

    // Play alone leaves the others running.
    running.Play(true);
    engine().step(0.5);
    t.Play(true);
    // 0.5 s of 2 s is a quarter: 1 - 0.75 * 0.75 = 0.4375, so x is 131.25 and not the 300 a
    // completed run would leave.
    EXPECT_NEAR(other.localPosition().x, 300 * 0.4375, 1e-2);  // out-quad at a quarter
    EXPECT_EQ(otherFinished, 1);
}

TEST_F(TweenerTest, ResetMakesBothEndsTheCurrentValue) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Node& n = target();
        UITweener& t = kind.add(n, 1, 2);
        kind.write(n, 0.5f);
        // Both ends become 0.5 and the run plays between equal values; an end left at 1 or 2 would
        // pull the halfway value away from 0.5.
        t.Reset();
        t.duration = 1;
        frame();
        t.Play(true);
        engine().step(0.5);
        EXPECT_NEAR(kind.read(n), 0.5f, 1e-5);
        n.destroy();
        frame();
    }
}

TEST_F(TweenerTest, AlphaWithoutCanvasGroupLogsAndDoesNothing) {
    Node& n = target();
    auto& t = n.addComponent<TweenAlpha>();
    t.from = 0;
    t.to = 1;
    frame();
    t.Play(true);
    t.Reset();
    engine().step(0.5);
    EXPECT_EQ(engine().tweens().activeCount(), 0);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(log_.contains("TweenAlpha>>>>no CanvasGroup on"));
    EXPECT_FLOAT_EQ(t.from, 0) << "Reset keeps the ends when there is nothing to read";
}

TEST_F(TweenerTest, AlphaFadesTheWholeSubtreeThroughItsGroup) {
    Node& panel = target("Panel");
    Node& icon = rectNode("Icon", {0, 0}, {10, 10}, &panel);
    panel.addComponent<CanvasGroup>();
    auto& t = panel.addComponent<TweenAlpha>();
    t.SetAlpha(1, 0, 0.5f, TweenStyle::Once);
    t.ease = Ease::Linear;
    frame();
    t.Play(true);
    engine().step(0.25);
    // The icon has no group of its own; alphaOf takes in the group on its parent, half faded after
    // 0.25 of 0.5 s.
    EXPECT_NEAR(CanvasGroup::alphaOf(icon), 0.5f, 1e-3);
    engine().step(0.25);
    EXPECT_FLOAT_EQ(CanvasGroup::alphaOf(icon), 0);
}

TEST_F(TweenerTest, RunActivatesItsNode) {
    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.delay = 0.2f;
    frame();
    n.setActive(false);
    // The delay keeps counting while the node is inactive, and its end switches the node on.
    t.Play(true);
    frame();
    EXPECT_FALSE(n.activeSelf()) << "not before the delay is over";
    engine().step(0.2);
    EXPECT_TRUE(n.activeSelf());
}

TEST_F(TweenerTest, StartRunPlaysForwardWhenTheComponentStarts) {
    Node& plain = target("Plain");
    engine().tweens().localMove(plain, {0, 500, 0}, 3);
    frame();
    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.from = {0, 0, 0};
    t.to = {1, 1, 1};
    // Must be set before the next frame, in which the component starts and plays by itself.
    t.IsStartRun = true;
    t.duration = 1;
    frame();
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(plain.localPosition(), (Vec3{0, 500, 0})) << "forward play completes the running tweens";
    engine().step(1);
    EXPECT_FLOAT_EQ(n.localScale().x, 1);
}

// ---------------------------------------------------------------- lifetime

TEST_F(TweenerTest, CloneKeepsSettingsButNotTheCallablesOfItsSource) {
    Node& n = target();
    auto& t = n.addComponent<TweenScale>();
    t.from = {0.5f, 0.5f, 0.5f};
    t.to = {3, 3, 3};
    t.style = TweenStyle::Once;
    t.ease = Ease::InOutSine;
    t.delay = 0.25f;
    t.duration = 0.5f;
    int sourceFinished = 0;
    t.onFinished = [&] { ++sourceFinished; };

    Node& copy = canvas().addChild(n.clone());
    auto* c = copy.getComponent<TweenScale>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->to, t.to);
    EXPECT_EQ(c->ease, Ease::InOutSine);
    EXPECT_FLOAT_EQ(c->delay, 0.25f);
    EXPECT_TRUE(c->onFinished) << "its own do-nothing TweenAnim";
    frame();
    c->Play(true);
    // One second covers the copy's 0.25 s delay and its 0.5 s run.
    engine().step(1);
    EXPECT_FLOAT_EQ(copy.localScale().x, 3);
    EXPECT_FLOAT_EQ(n.localScale().x, 1) << "the source stays put";
    EXPECT_EQ(sourceFinished, 0);
}

TEST_F(TweenerTest, RemovedComponentCallsNothingLater) {
    for (bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "waiting out its delay" : "running");
        Node& n = target();
        auto& t = n.addComponent<TweenScale>();
        t.duration = 0.5f;
        // With a delay of 0.3 s the component is removed 0.1 s into the wait; without one, 0.1 s
        // into the 0.5 s run. The long step afterwards passes the time at which either callable
        // would have come.
        t.delay = delayed ? 0.3f : 0;
        int finished = 0, delayOver = 0;
        t.onFinished = [&] { ++finished; };
        t.onDelayFinished = [&] { ++delayOver; };
        frame();
        t.Play(true);
        engine().step(0.1);
        t.destroy();
        engine().step(1);
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(delayOver, delayed ? 0 : 1) << "a start without delay reports it at once";
        n.destroy();
        frame();
    }
}

TEST_F(TweenerTest, TransformTweenAnimatesNothing) {
    Node& a = target("A");
    Node& b = rectNode("B", {300, 0}, {10, 10});
    Node& n = target();
    auto& t = n.addComponent<TweenTransform>();
    t.from = &a;
    t.to = &b;
    frame();
    n.setActive(false);
    t.PlayForward();
    engine().step(1);
    // PlayForward switches the node on although nothing is animated; B at x = 300 would make a
    // move visible, yet the position stays at 0.
    EXPECT_TRUE(n.activeSelf());
    EXPECT_EQ(n.localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(engine().tweens().activeCount(), 0);
}

}  // namespace
