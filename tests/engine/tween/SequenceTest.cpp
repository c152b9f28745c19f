// Sequences: placing, timing across frame boundaries, loops, direction, control.
#include "engine/tween/Sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/tween/TweenFixture.h"

using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::Sequence;
using engine::Tween;
using engine::Vec3;
using Events = std::vector<std::string>;

namespace {

// Gives each test one node to move and linear motion by default, so an expected position is simply
// the share of time played. Callbacks made with note add their name to events, which makes the
// order of firing something a test can compare.
class SequenceTest : public tweentest::TweenFixture {
protected:
    // The base fixture is set up first because the lines after it already use the manager and
    // create a node.
    void SetUp() override {
        TweenFixture::SetUp();
        tweens().setDefaultEase(Ease::Linear);
        node = &makeNode();
    }
    float x() const { return node->localPosition().x; }
    float y() const { return node->localPosition().y; }
    // Returns a reference to a tween that the manager holds. Placing it in a sequence hands it
    // over, so each call makes a new tween and the result is not placed twice.
    Tween& toX(float to, double seconds, const std::string& name) {
        return tweens().localMoveX(*node, to, seconds).onComplete(note(name));
    }
    // x 0 -> 10 (0.2 s) with y 0 -> 5 (0.1 s) alongside, then x -> 20 (0.2 s), a 0.1 s pause and a
    // callback: 0.5 s in all.
    Sequence& sample() {
        // On the timeline: y5 fires at 0.1, x10 at 0.2, x20 at 0.4, then the callback and done at
        // 0.5. join starts its tween together with the one appended just before it, not after it.
        auto& s = tweens().sequence();
        s.append(toX(10, 0.2, "x10"))
            .join(tweens().localMoveY(*node, 5, 0.1).onComplete(note("y5")))
            .append(toX(20, 0.2, "x20"))
            .appendInterval(0.1)
            .appendCallback(note("callback"))
            .onComplete(note("done"));
        return s;
    }
    Node* node = nullptr;
};

TEST_F(SequenceTest, PlaysItsTimelineTheSameWhateverTheFrameLengths) {
    // The splits cover one frame for everything, cuts inside a tween, cuts on a boundary, and a
    // last frame that overshoots the end.
    const std::vector<double> splits[] = {{0.5}, {0.25, 0.25}, {0.15, 0.35}, {0.1, 0.1, 0.1, 0.1, 0.1},
                                          {0.45, 0.05}, {0.05, 0.6}};
    for (const auto& frameLengths : splits) {
        SCOPED_TRACE(::testing::PrintToString(frameLengths));
        // The previous run left the node at (20, 5), and tweens read their start value from the
        // node, so each run needs it back at zero.
        node->setLocalPosition({});
        events.clear();
        sample();
        for (double f : frameLengths) frame(f);
        // y5 comes before x10 although it was placed second: events follow the time they fall on,
        // even when a single frame covers them all.
        EXPECT_EQ(events, (Events{"y5", "x10", "x20", "callback", "done"}));
        EXPECT_EQ(x(), 20);
        EXPECT_EQ(y(), 5);
        EXPECT_EQ(tweens().activeCount(), 0);
    }
}

TEST_F(SequenceTest, TheRemainderOfAFrameFlowsIntoTheNextStep) {
    struct Sample {
        double at;
        float x, y;
        Events events;
    } samples[] = {
        {0.05, 2.5f, 2.5f, {}},
        {0.15, 7.5f, 5, {"y5"}},
        {0.3, 15, 5, {"y5", "x10"}},  // x10 ended at 0.2; x20 ran the other 0.1
        {0.45, 20, 5, {"y5", "x10", "x20"}},
        {0.5, 20, 5, {"y5", "x10", "x20", "callback", "done"}},
    };
    sample();
    double now = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.at);
        // The sample times are absolute, while frame takes a length, so only the difference is
        // played.
        frame(s.at - now);
        now = s.at;
        EXPECT_NEAR(x(), s.x, 1e-4);
        EXPECT_NEAR(y(), s.y, 1e-4);
        EXPECT_EQ(events, s.events);
    }
}

TEST_F(SequenceTest, ATweenStartsFromWhereThePreviousOneEndedInTheSameFrame) {
    auto& s = tweens().sequence();
    // The second tween adds 5 to wherever x is when it starts. That is 10, reached at 0.1 s, so at
    // 0.15 s x is 10 + 2.5 = 12.5. Reading the start while building would use 0 and end at 5
    // instead of 15.
    s.append(tweens().localMoveX(*node, 10, 0.1)).append(tweens().localMoveX(*node, 5, 0.1).setRelative());
    frame(0.15);
    EXPECT_NEAR(x(), 12.5f, 1e-4);
    frame(1);
    EXPECT_EQ(x(), 15);
}

TEST_F(SequenceTest, PlacingSetsStartsAndLength) {
    struct Case {
        const char* name;
        // build receives the sequence and a factory that makes a tween of the given length. Those
        // tweens read a constant and write nothing, since only the placing matters here.
        std::function<void(Sequence&, std::function<Tween&(double)>)> build;
        double length;
        float xAt03;  // of the x tween named "probe" (0 -> 10)
    } cases[] = {
        {"append", [](Sequence& s, auto t) { s.append(t(0.2)).append(t(0.3)); }, 0.5, 0},
        {"join takes the longest", [](Sequence& s, auto t) { s.append(t(0.2)).join(t(0.5)); }, 0.5, 0},
        {"insert", [](Sequence& s, auto t) { s.append(t(0.2)).insert(1.0, t(0.2)); }, 1.2, 0},
        {"prepend shifts", [](Sequence& s, auto t) { s.append(t(0.3)).prepend(t(0.2)); }, 0.5, 0},
        {"intervals", [](Sequence& s, auto t) { s.prependInterval(0.1).append(t(0.2)).appendInterval(0.4); }, 0.7, 0},
        {"delay is a place", [](Sequence& s, auto t) { s.append(t(0.2).setDelay(0.1)).append(t(0.1)); }, 0.4, 0},
        {"loops count", [](Sequence& s, auto t) { s.append(t(0.2).setLoops(3)); }, 0.6, 0},
        {"callback past the end", [](Sequence& s, auto t) { s.append(t(0.2)).insertCallback(0.9, [] {}); }, 0.9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = tweens().sequence();
        c.build(s, [&](double d) -> Tween& { return tweens().to<float>([] { return 0.f; }, [](float) {}, 1.f, d); });
        // Read before any frame has run, so the length has to follow from placing alone. A delay
        // and loops count towards it: 0.1 + 0.2 + 0.1 = 0.4, and 3 * 0.2 = 0.6.
        EXPECT_NEAR(s.duration(), c.length, 1e-12);
        // The sequence was never played and would otherwise stay active into the next case.
        tweens().killAll();
    }
}

TEST_F(SequenceTest, JoinInsertAndPrependPlaceTweensWhereTheySay) {
    float a = 0, b = 0, c = 0;
    auto value = [&](float& v, double d) -> Tween& {
        return tweens().to<float>([&v] { return v; }, [&v](float n) { v = n; }, 1.f, d);
    };
    auto& s = tweens().sequence();
    // join follows the last placed tween, here the inserted b, so c also starts at 0.2. The
    // prepended 0.1 s then shifts all three. At 0.2 s a has played 0.1 of its 0.4, which is 0.25.
    s.append(value(a, 0.4)).insert(0.2, value(b, 0.2)).join(value(c, 0.2)).prepend(tweens().sequence().appendInterval(0.1));
    // a: 0.1-0.5, b and c: 0.3-0.5
    frame(0.2);
    EXPECT_NEAR(a, 0.25f, 1e-5);
    EXPECT_EQ(b, 0);
    frame(0.2);
    EXPECT_NEAR(a, 0.75f, 1e-5);
    EXPECT_NEAR(b, 0.5f, 1e-5);
    EXPECT_NEAR(c, 0.5f, 1e-5);
}

TEST_F(SequenceTest, CallbacksAtTheStartFireOnTheFirstUpdateInPlacingOrder) {
    auto& s = tweens().sequence();
    // All three callbacks sit at time zero, so only placing can order them: prepending goes in
    // front of what is there, and inserting at the same time goes behind it.
    s.appendCallback(note("second")).prependCallback(note("first")).append(toX(10, 0.5, "x"));
    s.insertCallback(0, note("third"));
    frame(1.0 / 60);
    EXPECT_EQ(events, (Events{"first", "second", "third"}));
}

TEST_F(SequenceTest, SequenceOfCallbacksOnlyEndsOnItsFirstUpdate) {
    auto& s = tweens().sequence();
    // With a length of zero, no amount of frame time separates the loops. All three have to run
    // and finish within one update, without looping forever.
    s.appendCallback(note("a")).appendCallback(note("b")).setLoops(3).onComplete(note("done"));
    frame(1.0 / 60);
    EXPECT_EQ(events, (Events{"a", "b", "a", "b", "a", "b", "done"}));
}

TEST_F(SequenceTest, RestartLoopsRewindTheChildrenAndFireCallbacksEachLoop) {
    auto& s = tweens().sequence();
    // The loop's own callback at 0.2 s fires before onStepComplete. The step callback also fires
    // for the last loop, hence three rounds of each.
    s.append(toX(10, 0.2, "x")).appendCallback(note("cb")).setLoops(3).onStepComplete(note("loop"));
    frame(0.3);  // in the second loop: x rewound to 0 and played 0.1
    EXPECT_NEAR(x(), 5, 1e-4);
    EXPECT_EQ(events, (Events{"x", "cb", "loop"}));
    frame(1);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(events, (Events{"x", "cb", "loop", "x", "cb", "loop", "x", "cb", "loop"}));
}

TEST_F(SequenceTest, YoyoLoopsPlayTheChildrenBackwards) {
    auto& s = tweens().sequence();
    s.appendCallback(note("begin"))
        .append(tweens().localMoveX(*node, 10, 0.2))
        .append(tweens().localMoveY(*node, 10, 0.2))
        .appendCallback(note("end"))
        .setLoops(2, LoopType::Yoyo);
    // One way lasts 0.4 s, so at 0.5 s the playhead is back at 0.3, with y at half. "end" has
    // fired twice: once on arrival and once when leaving backwards.
    frame(0.5);  // back 0.1 into the second loop: y on its way down
    EXPECT_EQ(x(), 10);
    EXPECT_NEAR(y(), 5, 1e-4);
    EXPECT_EQ(events, (Events{"begin", "end", "end"}));
    // At 0.7 s the playhead is back at 0.1: y has been fully unwound to 0 and x is half way down.
    frame(0.2);
    EXPECT_NEAR(x(), 5, 1e-4);
    EXPECT_EQ(y(), 0);
    frame(1);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(events, (Events{"begin", "end", "end", "begin"}));
}

TEST_F(SequenceTest, PlayBackwardsUnwindsFromWhereItIs) {
    auto& s = tweens().sequence();
    s.append(tweens().localMoveX(*node, 10, 0.2)).appendCallback(note("mid")).append(tweens().localMoveY(*node, 10, 0.2));
    s.setAutoKill(false).onComplete(note("done"));
    frame(0.3);
    // The playhead turns round at 0.3. After 0.15 s it stands at 0.15, so x is 7.5, and "mid" at
    // 0.2 was crossed a second time on the way.
    s.playBackwards();
    frame(0.15);
    EXPECT_NEAR(x(), 7.5f, 1e-4);
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(events, (Events{"mid", "mid"}));
    // Reaching the start while playing backwards counts as completion, so "done" fires there
    // although the forward end was never reached.
    frame(1);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(events, (Events{"mid", "mid", "done"}));
}

TEST_F(SequenceTest, KillStopsEverythingAndCompletePlaysTheRestAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Sequence&)> act;
        float x, y;
        Events events;
    } cases[] = {
        {"kill", [](Sequence& s) { s.kill(); }, 15, 5, {"y5", "x10"}},
        {"complete", [](Sequence& s) { s.complete(); }, 20, 5, {"y5", "x10", "x20", "callback", "done"}},
        {"kill completing", [](Sequence& s) { s.kill(true); }, 20, 5, {"y5", "x10", "x20", "callback", "done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->setLocalPosition({});
        events.clear();
        auto& s = sample();
        frame(0.3);
        c.act(s);
        // Plays on after the action: a killed sequence must stay at x = 15, half way through its
        // second move, and a completed one must not fire anything twice.
        frame(1);
        EXPECT_NEAR(x(), c.x, 1e-4);
        EXPECT_EQ(y(), c.y);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(tweens().activeCount(), 0);
    }
}

TEST_F(SequenceTest, SequencesNestAndDelayAsAWhole) {
    auto& inner = tweens().sequence();
    inner.append(toX(10, 0.2, "x")).appendCallback(note("inner"));
    auto& outer = tweens().sequence();
    // The inner sequence lasts 0.2 s and loops twice, so it fills 0.4 s and y starts after that.
    // The outer delay holds back even the callback at time zero.
    outer.appendCallback(note("outer start")).append(inner.setLoops(2)).append(tweens().localMoveY(*node, 4, 0.2));
    outer.setDelay(0.5).onComplete(note("done"));
    frame(0.49);
    EXPECT_TRUE(events.empty());
    // The clock is now at 1.0 s, which is 0.5 s into the timeline. y has had 0.1 of its 0.2 s and
    // stands at 2.
    frame(0.51);  // inner twice (0.4), then y for 0.1
    EXPECT_EQ(events, (Events{"outer start", "x", "inner", "x", "inner"}));
    EXPECT_NEAR(y(), 2, 1e-4);
    frame(0.1);
    EXPECT_EQ(events.back(), "done");
}

TEST_F(SequenceTest, AnEasedSequenceMovesItsPlayheadThroughTheCurve) {
    auto& s = tweens().sequence();
    // append returns the sequence, so the ease applies to the playhead and the child stays linear.
    // Half the time squared puts the playhead at 0.25, so x is 2.5.
    s.append(tweens().localMoveX(*node, 10, 1)).setEase(Ease::InQuad);
    frame(0.5);
    EXPECT_NEAR(x(), 2.5f, 1e-4);
    frame(0.5);
    EXPECT_EQ(x(), 10);
}

TEST_F(SequenceTest, ATweenOfADestroyedNodeLeavesTheRestPlaying) {
    Node& other = makeNode("Other");
    auto& s = tweens().sequence();
    s.append(tweens().localMoveX(other, 10, 0.2)).join(toX(10, 0.4, "x")).appendCallback(note("cb"));
    frame(0.1);
    // Only the tween on this node drops out. The joined one still runs to 0.4 s, and the callback
    // keeps its place after it.
    other.destroy();
    frame(0.5);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(events, (Events{"x", "cb"}));
}

TEST_F(SequenceTest, AnOwnedSequenceEndsWithItsOwner) {
    Node& owner = makeNode("Owner");
    // The owner is a different node from the one being moved. Its destruction ends the whole
    // sequence, so neither the child's completion, the callback nor "done" may fire.
    auto& s = tweens().sequence(owner);
    s.append(toX(10, 0.4, "x")).appendCallback(note("cb")).onComplete(note("done"));
    frame(0.1);
    owner.destroy();
    frame(1);
    EXPECT_TRUE(events.empty());
    EXPECT_LT(x(), 10);
}

TEST_F(SequenceTest, PlacedTweensAreNoLongerTheManagersOwn) {
    auto& s = tweens().sequence();
    Tween& t = toX(10, 0.2, "x");
    engine::TweenHandle h = t;
    s.append(t);
    // Two tweens exist, but only the sequence is counted. The placed one still has a live handle
    // and can be found through its target.
    EXPECT_EQ(tweens().activeCount(), 1);
    EXPECT_TRUE(t.isNested());
    EXPECT_TRUE(h.isActive());
    EXPECT_TRUE(tweens().isTweening(*node));  // through the sequence
    // Killing by node reports one, and the handle taken before placing goes empty with it. After
    // this t must not be used, which is why the check goes through h.
    EXPECT_EQ(tweens().kill(*node), 1);
    EXPECT_FALSE(h);
}

TEST_F(SequenceTest, TweensOfAKilledSequenceNeverPlayOnTheirOwn) {
    auto& s = tweens().sequence();
    Node& other = makeNode("Other");
    tweens().localMoveX(other, 10, 1);  // made between the sequence and its child
    s.append(toX(10, 0.2, "x"));
    // Killing the sequence has to take its child along. If the child returned to the manager
    // instead, x would start to move in the frames that follow.
    s.kill();
    frame(0.1);
    frame(0.5);
    EXPECT_EQ(x(), 0);
    EXPECT_TRUE(events.empty());
    // What remains is the tween on the other node, 0.6 s into its one second.
    EXPECT_EQ(tweens().activeCount(), 1);
}

TEST_F(SequenceTest, EndlessLoopsInsideASequencePlayOnce) {
    auto& s = tweens().sequence();
    // An endless child would have no end, and nothing placed after it could be reached. Placing it
    // logs a message and counts it as one loop, so the callback fires at 0.2 s.
    s.append(toX(10, 0.2, "x").setLoops(-1)).appendCallback(note("cb"));
    EXPECT_TRUE(log_.contains("endless loops inside a sequence play once"));
    frame(0.3);
    EXPECT_EQ(events, (Events{"x", "cb"}));
}

}  // namespace
