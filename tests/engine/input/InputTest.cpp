/*
 * Drives the engine's input with injected events and checks its answers frame by frame. The tests
 * queue keys, pointer moves, text or wheel steps through the simulate calls, run a frame so that
 * they take effect, and then query the state. That order matters, because a query made before the
 * frame still sees the old state. Edges, text, wheel and movement last for one frame, while held
 * keys and buttons stay until their release.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

using engine::PointerButton;
using engine::TouchPhase;
using engine::Vec2;

namespace {

class InputState : public testsupport::EngineTest {
protected:
    engine::Input& in() { return engine().input(); }
    void frame() { engine().stepFrames(1); }
};

// Each edge is checked over two frames: the first shows it, the second shows that it is gone while
// the held or released state remains.
TEST_F(InputState, KeyEdgesHoldForExactlyOneFrame) {
    in().simulateKey(SDLK_a, true);
    EXPECT_FALSE(in().getKey(SDLK_a)) << "injected events wait for the next frame";
    frame();
    EXPECT_TRUE(in().getKeyDown(SDLK_a));
    EXPECT_TRUE(in().getKey(SDLK_a));
    EXPECT_TRUE(in().anyKeyDown());
    EXPECT_FALSE(in().getKeyDown(SDLK_b));
    frame();
    EXPECT_FALSE(in().getKeyDown(SDLK_a));
    EXPECT_TRUE(in().getKey(SDLK_a));
    EXPECT_TRUE(in().anyKey());
    EXPECT_FALSE(in().anyKeyDown());

    in().simulateKey(SDLK_a, false);
    frame();
    EXPECT_TRUE(in().getKeyUp(SDLK_a));
    EXPECT_FALSE(in().getKey(SDLK_a));
    frame();
    EXPECT_FALSE(in().getKeyUp(SDLK_a));
    EXPECT_FALSE(in().anyKey());
}

TEST_F(InputState, RepeatsOfAHeldKeyAreNoNewPress) {
    in().simulateKey(SDLK_BACKSPACE, true);
    frame();
    in().simulateKey(SDLK_BACKSPACE, true);  // what the device sends while the key stays down
    frame();
    EXPECT_FALSE(in().getKeyDown(SDLK_BACKSPACE));
    EXPECT_TRUE(in().getKey(SDLK_BACKSPACE));
    // The list covers a single frame: the first press went with its own frame, so only the repeat
    // is counted.
    EXPECT_EQ(in().frameEvents().size(), 1u) << "the repeat is still there for text fields";
}

TEST_F(InputState, TapInOneFrameShowsBothEdgesAndEndsReleased) {
    in().simulateKeyTap(SDLK_RETURN);
    frame();
    EXPECT_TRUE(in().getKeyDown(SDLK_RETURN));
    EXPECT_TRUE(in().getKeyUp(SDLK_RETURN));
    EXPECT_FALSE(in().getKey(SDLK_RETURN));
}

TEST_F(InputState, MouseButtonsHaveTheirOwnEdges) {
    const PointerButton buttons[] = {PointerButton::Left, PointerButton::Right, PointerButton::Middle};
    for (PointerButton b : buttons) {
        // The enum value serves as the button index, so the comparisons below need the three
        // buttons to have distinct values from 0 to 2.
        int i = int(b);
        SCOPED_TRACE(i);
        in().simulatePointerDown({100, 200}, b);
        frame();
        for (int other = 0; other < 3; ++other) {
            EXPECT_EQ(in().getMouseButtonDown(other), other == i);
            EXPECT_EQ(in().getMouseButton(other), other == i);
        }
        frame();
        EXPECT_FALSE(in().getMouseButtonDown(i));
        EXPECT_TRUE(in().getMouseButton(i));
        in().simulatePointerUp({120, 210}, b);
        frame();
        EXPECT_TRUE(in().getMouseButtonUp(i));
        EXPECT_FALSE(in().getMouseButton(i));
        EXPECT_EQ(in().mousePosition(), Vec2(120, 210));
        // One more frame clears the release edge, so the next button starts with nothing left
        // over.
        frame();
        EXPECT_FALSE(in().getMouseButtonUp(i));
    }
    // Indices outside the three buttons answer false.
    EXPECT_FALSE(in().getMouseButton(3));
    EXPECT_FALSE(in().getMouseButtonDown(-1));
}

TEST_F(InputState, HeldLeftButtonIsOneTouchThroughItsPhases) {
    EXPECT_EQ(in().touchCount(), 0);
    in().simulatePointerDown({10, 10});
    frame();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Began);
    frame();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Stationary);
    in().simulatePointerMove({30, 15});
    frame();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in().getTouch(0).position, Vec2(30, 15));
    // The touch was at (10, 10) in the frame before, so the delta is (30 - 10, 15 - 10).
    EXPECT_EQ(in().getTouch(0).deltaPosition, Vec2(20, 5));
    in().simulatePointerUp({30, 15});
    frame();
    ASSERT_EQ(in().touchCount(), 1) << "the release frame still reports the touch";
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(in().touchCount(), 0);

    in().simulatePointerDown({10, 10}, PointerButton::Right);
    frame();
    EXPECT_EQ(in().touchCount(), 0) << "only the left button stands for a finger";
}

TEST_F(InputState, TouchOutOfRangeIsLoggedAndNeutral) {
    // Nothing is pressed, so even index 0 is out of range; the call still returns a touch, with a
    // default position.
    auto t = in().getTouch(0);
    EXPECT_EQ(t.position, Vec2());
    EXPECT_TRUE(log_.contains("Input>>>>getTouch(0)"));
}

TEST_F(InputState, TextAndWheelBelongToTheirFrame) {
    in().simulateText("你好");
    in().simulateText("a");
    in().simulateWheel({0, 2});
    in().simulateWheel({0, 1});
    frame();
    EXPECT_EQ(in().inputString(), "你好a");
    EXPECT_EQ(in().mouseScrollDelta(), Vec2(0, 3));
    frame();
    EXPECT_EQ(in().inputString(), "");
    EXPECT_EQ(in().mouseScrollDelta(), Vec2(0, 0));
}

TEST_F(InputState, MouseDeltaIsTheMovementOfTheFrame) {
    in().simulatePointerMove({100, 100});
    frame();
    in().simulatePointerMove({110, 100});
    in().simulatePointerMove({130, 90});
    frame();
    // Movement is measured from the previous frame's (100, 100) to the last position, (130 - 100,
    // 90 - 100); the stop at (110, 100) leaves no trace.
    EXPECT_EQ(in().mouseDelta(), Vec2(30, -10));
    EXPECT_TRUE(in().mousePresent());
    frame();
    EXPECT_EQ(in().mouseDelta(), Vec2(0, 0));
}

}  // namespace
