// The manager: frame hook, manager-wide kill/complete, ids, counts, handles, and callbacks that
// change the tween list while it is being played.
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/tween/TweenFixture.h"

using engine::Ease;
using engine::Node;
using engine::Tween;
using engine::TweenHandle;
using engine::TweenId;
using Events = std::vector<std::string>;

namespace {

// The tests run on linear easing, so an expected position is 10 times the played fraction: 0.25 s
// of a 1 s slide gives x = 2.5.
class TweenManagerTest : public tweentest::TweenFixture {
protected:
    void SetUp() override {
        TweenFixture::SetUp();
        tweens().setDefaultEase(Ease::Linear);
        a = &makeNode("A");
        b = &makeNode("B");
    }
    // The completion is logged under the given name, so a name missing from the log means the
    // tween was killed or is still running. A test that calls onComplete() on the result replaces
    // this callback and must log for itself if it wants the entry.
    Tween& slide(Node& n, const std::string& name, double seconds = 1) {
        return tweens().localMoveX(n, 10, seconds).onComplete(note(name));
    }
    Node* a = nullptr;
    Node* b = nullptr;
};

TEST_F(TweenManagerTest, IsTheEnginesServiceAndPlaysAfterTheUpdates) {
    // A component that moves the node in update() sees the tween's value of the previous frame;
    // lateUpdate sees this frame's.
    struct Probe final : engine::Component {
        std::vector<float> inUpdate, inLate;
        void update(double) override { inUpdate.push_back(node().localPosition().x); }
        void lateUpdate(double) override { inLate.push_back(node().localPosition().x); }
    };
    auto& probe = a->addComponent<Probe>();
    EXPECT_EQ(&engine().tweens(), &engine().service<engine::TweenManager>());
    engine().stepFrames(1);  // probe starts
    // The first frame takes x to 5 and the second to 10. In the second one update() still reads 5,
    // and lateUpdate() reads 10 because the tweens ran in between.
    slide(*a, "a", 0.5);
    frame(0.25);
    frame(0.25);
    EXPECT_EQ(probe.inUpdate.back(), 5);
    EXPECT_EQ(probe.inLate.back(), 10);
}

// Every case starts from the same four top-level tweens: a1, a2, b1 and the sequence. Acting on
// target A therefore hits three and leaves b1, while the id "pop" hits a2 and b1 across two nodes.
TEST_F(TweenManagerTest, KillAndCompleteByTargetIdOrAll) {
    struct Case {
        const char* name;
        std::function<int(engine::TweenManager&, Node& a)> act;
        int affected;
        Events events;      // completions, in the order tweens were made
        int stillActive;
    } cases[] = {
        {"kill all", [](auto& t, Node&) { return t.killAll(); }, 4, {}, 0},
        {"kill all completing", [](auto& t, Node&) { return t.killAll(true); }, 4, {"a1", "a2", "b1", "seq"}, 0},
        {"complete all", [](auto& t, Node&) { return t.completeAll(); }, 4, {"a1", "a2", "b1", "seq"}, 0},
        {"kill target", [](auto& t, Node& n) { return t.kill(n); }, 3, {}, 1},
        {"complete target", [](auto& t, Node& n) { return t.complete(n); }, 3, {"a1", "a2", "seq"}, 1},
        {"kill int id", [](auto& t, Node&) { return t.kill(7); }, 1, {}, 3},
        {"int id is not a string id", [](auto& t, Node&) { return t.kill("7"); }, 0, {}, 4},
        {"complete string id", [](auto& t, Node&) { return t.complete("pop"); }, 2, {"a2", "b1"}, 2},
        {"empty id matches nothing", [](auto& t, Node&) { return t.kill(TweenId{}); }, 0, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        slide(*a, "a1").setId(7);
        slide(*a, "a2").setId("pop");
        slide(*b, "b1").setId("pop");
        auto& s = tweens().sequence();
        // Once appended, the scale tween belongs to the sequence and is not counted by itself,
        // which is why the totals are 4 and not 5.
        s.append(tweens().scale(*a, 2, 1)).onComplete(note("seq"));  // targets A through its child
        frame(0.1);
        EXPECT_EQ(c.act(tweens(), *a), c.affected);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(tweens().activeCount(), c.stillActive);
        // Cases that leave tweens alive, such as the int id with 3, must not add them to the next
        // case's counts.
        tweens().killAll();
    }
}

TEST_F(TweenManagerTest, CountsAliveAndPlayingTweens) {
    slide(*a, "a");
    slide(*b, "b").setDelay(5);
    auto& kept = slide(*b, "kept", 0.1).setAutoKill(false);
    slide(*a, "paused").pause();
    // After 0.2 s the kept tween is past its 0.1 s but stays in the list, so 4 are active; without
    // it and the paused one, 2 are playing.
    frame(0.2);
    EXPECT_TRUE(kept.isComplete());
    EXPECT_EQ(tweens().activeCount(), 4);
    EXPECT_EQ(tweens().playingCount(), 2);  // the delayed one counts as playing
    EXPECT_TRUE(tweens().isTweening(*b));
    frame(1);
    EXPECT_EQ(tweens().activeCount(), 3);
}

TEST_F(TweenManagerTest, HandlesOutliveTheirTweens) {
    TweenHandle h = slide(*a, "a", 0.5);
    // Both handles refer to one tween: the pause made through h shows in copy, and play() on copy
    // lets the tween finish.
    TweenHandle copy = h;
    TweenHandle empty;
    EXPECT_TRUE(h.isPlaying());
    h.pause();
    frame(1);
    EXPECT_TRUE(copy.isActive());
    EXPECT_FALSE(copy.isPlaying());
    copy.play();
    frame(1);
    EXPECT_EQ(events, (Events{"a"}));
    EXPECT_EQ(h.get(), nullptr);
    // Every call on a handle whose tween is gone, or that never had one, does nothing.
    for (TweenHandle* x : {&h, &empty}) {
        // kill(true) would complete a live tween, so a second "a" in the log would show that a
        // dead handle still reached one.
        x->kill(true);
        x->complete();
        x->restart();
        x->playBackwards();
        x->pause();
        x->play();
    }
    EXPECT_EQ(events, (Events{"a"}));
}

TEST_F(TweenManagerTest, HandleKeptByTheGameSurvivesTheEngine) {
    TweenHandle h;
    {
        // This second engine is destroyed at the end of the block, while its 1 s tween is still
        // running after one frame. The handle outside must then read as empty, and the completing
        // kill on it must not reach the destroyed tween.
        auto other = std::make_unique<engine::Engine>(makeConfig());
        auto& n = other->createNode("N");
        h = other->tweens().localMoveX(n, 10, 1).onComplete([] { FAIL() << "no completion at shutdown"; });
        other->stepFrames(1);
        EXPECT_TRUE(h);
    }
    EXPECT_FALSE(h);
    h.kill(true);
}

// ---------------------------------------------------------------- changes during the update

TEST_F(TweenManagerTest, TweenMadeInACallbackStartsOnTheNextFrame) {
    // The callback runs while the manager is playing its list, so slide() adds to that list in
    // mid-update. b staying at 0 shows that the new tween gets no time from the frame that made
    // it.
    slide(*a, "a", 0.5).onComplete([this] {
        events.push_back("a");
        slide(*b, "b", 0.5);
    });
    frame(0.5);
    EXPECT_EQ(b->localPosition().x, 0);
    EXPECT_EQ(tweens().activeCount(), 1);
    frame(0.25);
    EXPECT_NEAR(b->localPosition().x, 5, 1e-5);
    frame(0.25);
    EXPECT_EQ(events, (Events{"a", "b"}));
}

TEST_F(TweenManagerTest, CallbackKillsTweensBeforeAndAfterItselfAndItself) {
    TweenHandle before = slide(*a, "before");
    // Declared ahead of its tween so that the callback can capture it by reference; it is filled
    // before a frame first runs the callback.
    TweenHandle self;
    TweenHandle after = slide(*b, "after");
    Node& c = makeNode("C");
    self = tweens().localMoveX(c, 10, 1).onUpdate([&] {
        before.kill();
        after.kill();
        self.kill();
    });
    // Made after `after`, so the list order is: before, after, self... and a fourth one.
    TweenHandle fourth = slide(c, "fourth");
    frame(0.25);
    EXPECT_FALSE(before);
    EXPECT_FALSE(after);
    EXPECT_FALSE(self);
    EXPECT_TRUE(fourth);
    EXPECT_NEAR(a->localPosition().x, 2.5, 1e-5);  // `before` had moved already this frame
    EXPECT_EQ(b->localPosition().x, 2.5);
    frame(1);
    EXPECT_EQ(events, (Events{"fourth"}));
    EXPECT_EQ(b->localPosition().x, 2.5);
}

TEST_F(TweenManagerTest, CallbackKillsAllAndMakesANewOne) {
    // This callback replaces the one that logs "a", and killAll() takes "b" away, so only "fresh"
    // can appear. It is made after killAll() and must survive the rest of the same update.
    slide(*a, "a", 0.1).onComplete([this] {
        tweens().killAll();
        slide(*b, "fresh", 0.1);
    });
    slide(*b, "b");
    frame(0.2);
    EXPECT_EQ(tweens().activeCount(), 1);
    frame(0.2);
    EXPECT_EQ(events, (Events{"fresh"}));
}

TEST_F(TweenManagerTest, CallbackCompletesAllOthersOnce) {
    // One other tween stands before "a" in the list and one after it. Both are completed from
    // inside the callback and must not complete a second time.
    slide(*b, "b");
    slide(*a, "a", 0.1).onComplete([this] {
        events.push_back("a");
        EXPECT_EQ(tweens().completeAll(), 2);  // b and late; a is done already
    });
    slide(*a, "late");
    frame(0.2);
    EXPECT_EQ(events, (Events{"a", "b", "late"}));
    frame(1);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TweenManagerTest, TweenCompletingOrRestartingItselfFromItsCallbacks) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> onUpdate;
        std::function<void(Tween&)> onComplete;
        int completes;
        bool alive;
        float x;
    } cases[] = {
        {"complete from update", [](Tween& t) { t.complete(); }, nullptr, 1, false, 10},
        {"kill completing from update", [](Tween& t) { t.kill(true); }, nullptr, 1, false, 10},
        {"restart from complete", nullptr, [](Tween& t) { t.restart(); }, 1, true, 0},
        {"backwards from complete", nullptr, [](Tween& t) { t.playBackwards(); }, 1, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a->setLocalPosition({});
        int completes = 0;
        Tween& t = tweens().localMoveX(*a, 10, 0.5);
        // The handle tells whether the tween is alive without touching t, which must not be used
        // once the tween has ended.
        TweenHandle h = t;
        t.onUpdate([&, fn = c.onUpdate] {
            if (fn) fn(t);
        });
        t.onComplete([&, fn = c.onComplete] {
            ++completes;
            // Only the first completion acts; otherwise the restart would repeat at each later
            // end.
            if (fn && completes == 1) fn(t);
        });
        frame(0.25);
        frame(0.25);
        EXPECT_EQ(completes, c.completes);
        EXPECT_EQ(static_cast<bool>(h), c.alive);
        EXPECT_EQ(a->localPosition().x, c.x);
        if (c.alive) {
            frame(0.25);
            EXPECT_NEAR(a->localPosition().x, 5, 1e-5);  // playing again, one way or the other
        }
        tweens().killAll();
    }
}

TEST_F(TweenManagerTest, SequenceCallbackKillsItsSequenceAndStartsAnother) {
    auto& s = tweens().sequence();
    TweenHandle seq = s;
    s.append(slide(*a, "a", 0.1))
        .appendCallback([&] {
            seq.kill();
            tweens().sequence().append(slide(*b, "b", 0.1));
        })
        .append(slide(*a, "never", 0.1));
    // This frame is longer than the whole 0.2 s sequence, so the kill in the callback must stop it
    // from going on to "never" in the same pass. The new sequence waits for the next frame.
    frame(0.5);
    EXPECT_EQ(events, (Events{"a"}));
    frame(0.5);
    EXPECT_EQ(events, (Events{"a", "b"}));
}

TEST_F(TweenManagerTest, DestroyingNodesFromACallbackEndsTheirTweens) {
    Node& parent = makeNode("P");
    Node& child = parent.createChild("C");
    slide(child, "child");
    // Destroying the parent takes the child with it, whose tween stands earlier in the list being
    // played. At 1.2 s that tween would have logged "child" had it lived.
    slide(*a, "a", 0.1).onComplete([&] { parent.destroy(); });
    frame(0.2);
    frame(1);
    EXPECT_EQ(events, (Events{}));
    EXPECT_EQ(tweens().activeCount(), 0);
}

TEST_F(TweenManagerTest, ShutdownDropsTweensWithoutCallbacks) {
    int calls = 0;
    slide(*a, "a").onComplete([&] { ++calls; }).onUpdate([&] { ++calls; });
    tweens().shutdown();
    // The frame is longer than the tween, so a tween left behind by shutdown() would have raised
    // the count.
    frame(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tweens().activeCount(), 0);
}

}  // namespace
