// Node, component and value tweens: what they read and write, exact ends, dead targets.
#include "engine/tween/PropertyTween.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/tween/TweenFixture.h"

using engine::Color;
using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::Tween;
using engine::TweenManager;
using engine::Vec3;
using tweentest::AlphaBox;
using tweentest::ColorBox;

namespace {

class PropertyTweenTest : public tweentest::TweenFixture {};

// 2.3 -> 0.7 and 0.3 -> 0.1 are pairs where start + (end - start) * 1 misses the end in floats.
TEST_F(PropertyTweenTest, NodeAndComponentTweensPassTheMiddleAndLandExactly) {
    // One row per tween function. prepare sets the start value, make builds a one second tween,
    // and read fetches the single number that is compared with mid and end. The start is not
    // stored, so mid has to agree with what prepare sets: from 2.3 to 0.7 the middle is 1.5. The
    // rotation rows show that Euler angles are interpolated as plain numbers: 10 to 350 passes
    // through 180, where the shortest turn would pass through 0.
    struct Case {
        const char* name;
        std::function<void(Node&)> prepare;
        std::function<Tween&(TweenManager&, Node&)> make;
        std::function<float(Node&)> read;
        float mid, end;
    } cases[] = {
        {"move", [](Node& n) { n.setLocalPosition({2.3f, 1, 0}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.move(n, {0.7f, 1, 0}, 1); },
         [](Node& n) { return n.position().x; }, 1.5f, 0.7f},
        {"moveY", [](Node& n) { n.setLocalPosition({5, 2.3f, 0}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.moveY(n, 0.7f, 1); },
         [](Node& n) { return n.position().y; }, 1.5f, 0.7f},
        {"localMove z", [](Node& n) { n.setLocalPosition({0, 0, 2.3f}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.localMove(n, {0, 0, 0.7f}, 1); },
         [](Node& n) { return n.localPosition().z; }, 1.5f, 0.7f},
        {"localMoveX", [](Node& n) { n.setLocalPosition({2.3f, 0, 0}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.localMoveX(n, 0.7f, 1); },
         [](Node& n) { return n.localPosition().x; }, 1.5f, 0.7f},
        {"scale", [](Node& n) { n.setLocalScale({2.3f, 2.3f, 2.3f}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.scale(n, 0.7f, 1); },
         [](Node& n) { return n.localScale().z; }, 1.5f, 0.7f},
        {"scale vector", [](Node& n) { n.setLocalScale({1, 2.3f, 1}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.scale(n, Vec3{1, 0.7f, 1}, 1); },
         [](Node& n) { return n.localScale().y; }, 1.5f, 0.7f},
        {"rotate the long way", [](Node& n) { n.setLocalEulerAngles({0, 0, 10}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.localRotate(n, {0, 0, 350}, 1); },
         [](Node& n) { return n.localEulerAngles().z; }, 180, 350},
        {"rotate past a half turn", [](Node&) {},
         [](TweenManager& t, Node& n) -> Tween& { return t.localRotate(n, {0, 270, 0}, 1); },
         [](Node& n) { return n.localEulerAngles().y; }, 135, 270},
        {"fade group", [](Node& n) { n.addComponent<AlphaBox>().setAlpha(0.3f); },
         [](TweenManager& t, Node& n) -> Tween& { return t.fade(*n.getComponent<AlphaBox>(), 0.1f, 1); },
         [](Node& n) { return n.getComponent<AlphaBox>()->alpha(); }, 0.2f, 0.1f},
        {"fade graphic", [](Node& n) { n.addComponent<ColorBox>().setColor({1, 1, 1, 0.3f}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.fade(*n.getComponent<ColorBox>(), 0.1f, 1); },
         [](Node& n) { return n.getComponent<ColorBox>()->color().a; }, 0.2f, 0.1f},
        {"colour", [](Node& n) { n.addComponent<ColorBox>().setColor({0.3f, 1, 1, 1}); },
         [](TweenManager& t, Node& n) -> Tween& { return t.color(*n.getComponent<ColorBox>(), {0.1f, 1, 1, 1}, 1); },
         [](Node& n) { return n.getComponent<ColorBox>()->color().r; }, 0.2f, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node& n = makeNode(c.name);
        c.prepare(n);
        bool done = false;
        // Linear is set explicitly because mid is the plain average of start and end. done is
        // captured by reference, which works because the tween has completed before the variable
        // goes out of scope.
        c.make(tweens(), n).setEase(Ease::Linear).onComplete([&] { done = true; });
        engine().step(0.5);
        EXPECT_NEAR(c.read(n), c.mid, 1e-4);
        // The remaining half second takes 30 frames. Stopping one short proves that completion is
        // not early, and the next frame proves that rounding in the summed frame times does not
        // push it one frame late.
        engine().stepFrames(29);
        EXPECT_FALSE(done);
        engine().stepFrames(1);
        EXPECT_TRUE(done);
        // Exact on purpose, unlike the middle. The last write has to be the end value itself, not
        // an interpolation that lands beside it.
        EXPECT_EQ(c.read(n), c.end);
    }
}

TEST_F(PropertyTweenTest, FadeAndColourLeaveTheOtherChannelsAlone) {
    Node& n = makeNode();
    auto& box = n.addComponent<ColorBox>();
    box.setColor({0.2f, 0.4f, 0.6f, 1});
    // Both tweens write the same colour but at different times: the fade runs from 0 to 1 s, and
    // the delayed colour tween from 2 to 3 s.
    tweens().fade(box, 0, 1).setEase(Ease::Linear);
    tweens().color(box, {1, 0.4f, 0.6f, 1}, 1).setEase(Ease::Linear).setDelay(2);
    frame(1);
    // The fade has ended and the colour tween is still waiting. Red, green and blue must match
    // exactly, so the fade may change alpha alone.
    EXPECT_EQ(box.color(), (Color{0.2f, 0.4f, 0.6f, 0}));
    // Now at 2.5 s, half way through the colour tween: red is 0.2 + 0.8 / 2 = 0.6.
    frame(1.5);
    // The colour tween read the faded alpha (0) when it started, not the 1 it had when made.
    EXPECT_NEAR(box.color().r, 0.6f, 1e-5);
    EXPECT_NEAR(box.color().a, 0.5f, 1e-5);
    EXPECT_EQ(box.color().g, 0.4f);
}

static_assert(engine::AlphaTarget<engine::ui::CanvasGroup>);
static_assert(engine::ColorTarget<engine::ui::Image>);

TEST_F(PropertyTweenTest, FadesTheRealCanvasGroupAndImage) {
    Node& panel = makeNode("Panel");
    auto& group = panel.addComponent<engine::ui::CanvasGroup>();
    Node& icon = panel.createChild("Icon");
    auto& image = icon.addComponent<engine::ui::Image>();
    image.setColor({1, 0, 0, 1});
    // The group and the image fade together during the first second. The delayed colour tween
    // takes over the image at 1 s, and its target alpha of 0 keeps what the fade left behind.
    tweens().fade(group, 0.5f, 1).setEase(Ease::Linear);
    tweens().fade(image, 0.f, 1).setEase(Ease::Linear);
    tweens().color(image, {0, 0, 1, 0}, 1).setEase(Ease::Linear).setDelay(1);
    frame(0.5);
    // The icon has no group of its own, so the 0.75 comes from the panel above it. The image's
    // effective alpha multiplies that by its own half-faded 0.5, giving 0.375.
    EXPECT_NEAR(engine::ui::CanvasGroup::alphaOf(icon), 0.75f, 1e-5);
    EXPECT_NEAR(image.effectiveAlpha(), 0.75f * 0.5f, 1e-5);
    // This frame crosses 1 s: both fades end inside it and the colour tween uses the rest. At 1.5
    // s red is half way from 1 to 0.
    frame(1);
    EXPECT_EQ(group.alpha(), 0.5f);
    EXPECT_NEAR(image.color().r, 0.5f, 1e-5);
    frame(0.5);
    EXPECT_EQ(image.color(), (Color{0, 0, 1, 0}));
}

TEST_F(PropertyTweenTest, WorldMoveUnderATransformedParent) {
    Node& parent = makeNode("P", {100, 50, 0});
    parent.setLocalScale({2, 2, 1});
    parent.setLocalEulerAngles({0, 0, 90});
    Node& child = parent.createChild("C");
    // The child starts at the parent's origin, world (100, 50), so half way to (40, 60) is (70,
    // 55). The path is straight in world space although the stored position is local.
    tweens().move(child, {40, 60, 0}, 1).setEase(Ease::Linear);
    frame(0.5);
    EXPECT_NEAR(child.position().x, 70, 1e-3);
    EXPECT_NEAR(child.position().y, 55, 1e-3);
    frame(0.5);
    // Checked with a tolerance, unlike the plain moves, because the value passes through the
    // parent's rotation and scale. Local (5, 30) doubles to (10, 60), turns by 90 degrees to (-60,
    // 10), and added to (100, 50) gives (40, 60).
    EXPECT_NEAR(child.position().x, 40, 1e-3);
    EXPECT_NEAR(child.position().y, 60, 1e-3);
    // Local coordinates are in the parent's turned, doubled frame.
    EXPECT_NEAR(child.localPosition().x, 5, 1e-3);
    EXPECT_NEAR(child.localPosition().y, 30, 1e-3);
}

TEST_F(PropertyTweenTest, AxisMovesOnOneNodeCombine) {
    Node& n = makeNode("N", {0, 0, 3});
    // Each axis tween has to leave the other axes as it finds them. If one wrote back a whole
    // position remembered from its start, it would undo the other's progress on every frame.
    tweens().moveX(n, 10, 1).setEase(Ease::Linear);
    tweens().moveY(n, -20, 0.5).setEase(Ease::Linear);
    frame(0.25);
    EXPECT_NEAR(n.position().x, 2.5f, 1e-5);
    EXPECT_NEAR(n.position().y, -10, 1e-5);
    frame(0.75);
    // y finished at 0.5 s and must hold its end value while x plays on. z was never tweened and
    // keeps its 3.
    EXPECT_EQ(n.position(), (Vec3{10, -20, 3}));
}

TEST_F(PropertyTweenTest, RelativeTargetsAddToTheStartValue) {
    Node& n = makeNode("N", {1, 2, 3});
    // Relative makes the target an offset: (1, 2, 3) + (10, 0, -3) = (11, 2, 0), and below, a
    // scale of 2 + 0.5 = 2.5. Only the ends are checked, so the default ease does not matter.
    tweens().localMove(n, {10, 0, -3}, 0.5).setRelative();
    n.setLocalScale({2, 2, 2});
    tweens().scale(n, 0.5f, 0.5).setRelative();
    frame(0.5);
    EXPECT_EQ(n.localPosition(), (Vec3{11, 2, 0}));
    EXPECT_EQ(n.localScale(), (Vec3{2.5f, 2.5f, 2.5f}));
}

TEST_F(PropertyTweenTest, ValueTweensOfEachType) {
    float f = 0;
    double d = 1;
    int i = 0;
    Vec3 v{1, 1, 1};
    Color c = Color::black();
    auto& tw = tweens();
    // The getters and setters capture locals by reference, so the tweens must be finished before
    // this function returns. The frames add up to exactly the one second they last.
    tw.to([&] { return f; }, [&](float x) { f = x; }, 4.f, 1).setEase(Ease::Linear);  // T from the end value
    tw.to<double>([&] { return d; }, [&](double x) { d = x; }, 3.0, 1).setEase(Ease::Linear);
    tw.to<int>([&] { return i; }, [&](int x) { i = x; }, 10, 1).setEase(Ease::Linear);
    tw.to<Vec3>([&] { return v; }, [&](const Vec3& x) { v = x; }, Vec3{3, 5, -1}, 1).setEase(Ease::Linear);
    tw.to<Color>([&] { return c; }, [&](const Color& x) { c = x; }, Color{1, 0.5f, 0, 0}, 1).setEase(Ease::Linear);
    frame(0.25);
    EXPECT_NEAR(f, 1, 1e-6);
    EXPECT_NEAR(d, 1.5, 1e-9);
    EXPECT_EQ(i, 3);  // 2.5 rounds away from zero
    EXPECT_NEAR(v.y, 2, 1e-6);
    EXPECT_NEAR(c.a, 0.75f, 1e-6);
    // At 0.4 s the integer is 10 * 0.4 = 4. Its setter receives rounded values, but progress comes
    // from the elapsed time, so rounding errors do not build up.
    frame(0.15);
    EXPECT_EQ(i, 4);
    frame(0.6);
    EXPECT_EQ(f, 4);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(v, (Vec3{3, 5, -1}));
    EXPECT_EQ(c, (Color{1, 0.5f, 0, 0}));
}

TEST_F(PropertyTweenTest, IncrementalIntegersCount) {
    int coins = 5;
    // Each loop carries on from the end of the last and adds another 3: two loops in the first
    // second give 5 + 6 = 11, and all four give 5 + 12 = 17.
    tweens().to<int>([&] { return coins; }, [&](int x) { coins = x; }, 3, 0.5)
        .setRelative()
        .setLoops(4, LoopType::Incremental)
        .setEase(Ease::Linear);
    frame(1.0);
    EXPECT_EQ(coins, 11);
    frame(1.0);
    EXPECT_EQ(coins, 17);
}

TEST_F(PropertyTweenTest, ValueTweenWithoutOwnerLivesOnItsOwn) {
    float f = 0;
    int calls = 0;
    tweens().to<float>([&] { return f; }, [&](float x) { f = x; ++calls; }, 1.f, 1);
    // Destroys the nodes in the scene. A tween made without an owner is tied to none of them and
    // has to keep running.
    engine().scene().visit([](Node& n) { n.destroy(); });
    frame(0.5);
    frame(0.5);
    EXPECT_EQ(f, 1);
    // One setter call per frame, with no extra call when the tween starts or when it lands on its
    // end.
    EXPECT_EQ(calls, 2);
}

// The ways a target can go away; none may be touched afterwards (ASan watches) and no
// completion fires for what went away. Three tweens play on the target: a move, a fade of its
// component and a value tween it owns.
TEST_F(PropertyTweenTest, DestroyedTargetsEndTheirTweensSilently) {
    // kill receives both the node and the pointer that may own it, and uses whichever its row
    // needs. Only the component row leaves survivors: the node is still there, so the move and the
    // owned value tween complete while the fade does not.
    struct Case {
        const char* name;
        std::function<void(Node& node, std::unique_ptr<Node>& free)> kill;
        bool onFreeNode;
        int completesLeft;  // tweens whose target survived
    } cases[] = {
        {"node destroyed", [](Node& n, std::unique_ptr<Node>&) { n.destroy(); }, false, 0},
        {"parent destroyed", [](Node& n, std::unique_ptr<Node>&) { n.parent()->destroy(); }, false, 0},
        {"free node deleted", [](Node&, std::unique_ptr<Node>& f) { f.reset(); }, true, 0},
        {"component destroyed", [](Node& n, std::unique_ptr<Node>&) { n.getComponent<AlphaBox>()->destroy(); },
         false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Node> free = std::make_unique<Node>("Free");
        Node& parent = makeNode("Parent");
        // A checked reference, because one row destroys the parent. A plain reference could not
        // tell the clean-up below whether the node is still there.
        engine::NodeRef parentRef = &parent;
        Node& n = c.onFreeNode ? *free : parent.createChild("Target");
        auto& box = n.addComponent<AlphaBox>();
        int completes = 0, ownedCalls = 0;
        float value = 0;
        // The handle is how the test can ask about the fade after its target is gone. It must then
        // read as empty rather than refer to a dead tween.
        engine::TweenHandle fadeHandle = tweens().fade(box, 0, 1).onComplete([&] { ++completes; });
        tweens().localMove(n, {5, 5, 0}, 1).onComplete([&] { ++completes; });
        tweens().to<float>(n, [&] { return value; }, [&](float v) { value = v; ++ownedCalls; }, 1.f, 1)
            .onComplete([&] { ++completes; });
        frame(0.25);
        // The setter has already run by now, so the later check compares against this count and
        // not against zero.
        const int callsBefore = ownedCalls;
        c.kill(n, free);
        frame(0.25);
        // Takes the clock to 1.5 s, past the one second length, so any tween still alive has had
        // the chance to complete.
        frame(1);
        EXPECT_FALSE(fadeHandle);
        EXPECT_EQ(completes, c.completesLeft);
        EXPECT_EQ(tweens().activeCount(), 0);
        // In the component row the value tween rightly goes on calling its setter, so the count is
        // compared only where the owner itself died.
        if (c.completesLeft == 0) {
            EXPECT_EQ(ownedCalls, callsBefore);
        }
        // Removes a surviving parent so that the next row does not start with leftovers from this
        // one.
        if (parentRef) parentRef->destroy();
        frame(0.01);
    }
}

TEST_F(PropertyTweenTest, TargetDeletedByItsOwnCallbackMidFrameIsNotTouchedAgain) {
    auto free = std::make_unique<Node>("Free");
    int completes = 0;
    // The three loops end at 0.1, 0.2 and 0.3 s. A frame of 0.25 s spans the first two ends, so
    // the node disappears while the tween still has time from that same frame left to play.
    tweens()
        .localMoveX(*free, 10, 0.1)
        .setLoops(3)
        .onStepComplete([&] { free.reset(); })
        .onComplete([&] { ++completes; });
    frame(0.25);  // the first loop end deletes the node; the rest of the frame must not use it
    EXPECT_EQ(free, nullptr);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens().activeCount(), 0);
}

}  // namespace
