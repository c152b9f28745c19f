/*
 * Feeds hand-built SDL events to SdlEventTranslator and checks the InputEvents that come out, with
 * no window or SDL start-up involved. The fixture gives the translator a letterbox and a window
 * size, small builders fill in the events, and run returns what one event produced. An event
 * either yields a single InputEvent or is dropped, which shows as an empty list. The translator
 * remembers which finger is down, so in the touch test the order of calls is part of what is
 * checked.
 */
#include "engine/backend/sdl/SdlEventTranslator.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
using engine::InputEvent;
using engine::PointerButton;
using Type = InputEvent::Type;

// A 1000x1000 window shows the 9:16 drawing at x 218..781.
class Translator : public ::testing::Test {
protected:
    // Both values are needed before translating: the letterbox moves positions into the drawing,
    // and the window size turns a finger's 0 to 1 coordinates into window points.
    void SetUp() override {
        tr.setLetterbox(engine::Letterbox::fit(1000, 1000, 1000, 1000, 9, 16));
        tr.setWindowSize(1000, 1000);
    }
    // The list is new for each call, but tr is not, so touch state carries over from one run to
    // the next within a test.
    std::vector<InputEvent> run(const SDL_Event& e) {
        std::vector<InputEvent> out;
        tr.translate(e, out);
        return out;
    }
    // Zeroing the event first leaves every field not set here at 0. The default which of 0 stands
    // for an ordinary mouse, not the touch id.
    static SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = clicks;
        e.button.which = which;
        return e;
    }
    // SDL gives finger positions as fractions of the window, so x 0.5 means 500 in this 1000 wide
    // window.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // data1 and data2 stay 0, so a size event built here carries no size of its own.
    static SDL_Event window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    // The test framework builds a new fixture for each test, so no finger held in one test leaks
    // into another.
    engine::SdlEventTranslator tr;
};

TEST_F(Translator, MouseButtonsBecomePointerEventsInDrawingPixels) {
    struct Case {
        const char* name;
        SDL_Event event;
        Type type;
        PointerButton button;
        int clicks;
    };
    const Case cases[] = {
        {"left down", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 400), Type::PointerDown, PointerButton::Left, 1},
        {"right up", mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 500, 400), Type::PointerUp, PointerButton::Right, 1},
        {"middle down", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 500, 400), Type::PointerDown, PointerButton::Middle, 1},
        {"double click", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 400, 2), Type::PointerDown, PointerButton::Left, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = run(c.event);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, c.type);
        EXPECT_EQ(out[0].button, c.button);
        EXPECT_EQ(out[0].clicks, c.clicks);
        // The 218 pixel bar comes off x: 500 - 218 = 282. The square window has no bar above, so y
        // is unchanged.
        EXPECT_EQ(out[0].position, engine::Vec2(282, 400));
    }
}

TEST_F(Translator, IgnoresSideButtonsAndMouseCopiesOfTouches) {
    EXPECT_TRUE(run(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 500, 400)).empty());
    // SDL can send a mouse event as well as the finger event for one touch, marked with
    // SDL_TOUCH_MOUSEID. Passing both on would report each tap twice.
    EXPECT_TRUE(run(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 400, 1, SDL_TOUCH_MOUSEID)).empty());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(run(motion).empty());
}

TEST_F(Translator, MotionAndWheelCarryPositions) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 700;
    motion.motion.state = SDL_BUTTON_LMASK;
    auto out = run(motion);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, Type::PointerMove);
    // 300 - 218 = 82.
    EXPECT_EQ(out[0].position, engine::Vec2(82, 700));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    // Flipped means SDL reports the wheel with its sign reversed, so 1.5 has to come out as -1.5.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // The pointer is exactly on the drawing's left edge, so x becomes 0.
    wheel.wheel.mouseX = 218;
    wheel.wheel.mouseY = 10;
    out = run(wheel);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, Type::Wheel);
    EXPECT_EQ(out[0].wheel, engine::Vec2(0, -1.5f));
    EXPECT_EQ(out[0].position, engine::Vec2(0, 10));
}

TEST_F(Translator, FirstFingerActsAsTheLeftPointerUntilItLifts) {
    auto down = run(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].type, Type::PointerDown);
    EXPECT_EQ(down[0].button, PointerButton::Left);
    // 0.5 * 1000 - 218 = 282 and 0.25 * 1000 = 250.
    EXPECT_EQ(down[0].position, engine::Vec2(282, 250));

    // While finger 7 is down, finger 8 is dropped for its whole touch. Its lift must not end the
    // press that finger 7 started.
    EXPECT_TRUE(run(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f)).empty()) << "second finger";
    EXPECT_TRUE(run(finger(SDL_FINGERMOTION, 8, 0.2f, 0.1f)).empty());
    EXPECT_TRUE(run(finger(SDL_FINGERUP, 8, 0.2f, 0.1f)).empty());

    auto move = run(finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].type, Type::PointerMove);
    // Lifting the tracked finger frees the place; until then the same finger 8 was ignored.
    auto up = run(finger(SDL_FINGERUP, 7, 0.6f, 0.25f));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, Type::PointerUp);

    // Lifted: the next finger takes over.
    auto next = run(finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].position, engine::Vec2(282, 500));
}

TEST_F(Translator, KeysTextAndApplicationStates) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    // Copies the key as well, so the two events differ in type alone.
    SDL_Event keyUp = key;
    keyUp.type = SDL_KEYUP;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The character takes three bytes in UTF-8 plus the terminator, well within SDL's fixed text
    // buffer.
    std::strcpy(text.text.text, "店");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_Event foreground{};
    foreground.type = SDL_APP_WILLENTERFOREGROUND;
    struct Case {
        const char* name;
        SDL_Event event;
        Type type;
    };
    // Going to the background and losing focus both become Pause, and their opposites both become
    // Resume, so a receiver can get the same state twice in a row.
    const Case cases[] = {
        {"key down", key, Type::KeyDown},
        {"key up", keyUp, Type::KeyUp},
        {"text", text, Type::TextInput},
        {"quit", quit, Type::Quit},
        {"to background", background, Type::Pause},
        {"to foreground", foreground, Type::Resume},
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), Type::Pause},
        {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), Type::Resume},
        {"resized", window(SDL_WINDOWEVENT_SIZE_CHANGED), Type::Resized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = run(c.event);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, c.type);
    }
    EXPECT_EQ(run(key)[0].key, SDLK_BACKSPACE);
    EXPECT_EQ(run(text)[0].text, "店");
    auto resized = run(window(SDL_WINDOWEVENT_SIZE_CHANGED));
    // The size comes from the letterbox set in SetUp, since the event itself holds zeros: the
    // drawing's 563x1000, not the window's 1000x1000.
    EXPECT_EQ(resized[0].width, 563);
    EXPECT_EQ(resized[0].height, 1000);
    // Window events without a meaning for the drawing are dropped.
    EXPECT_TRUE(run(window(SDL_WINDOWEVENT_MOVED)).empty());
}

}  // namespace
