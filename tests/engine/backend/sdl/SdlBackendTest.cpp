/*
 * Runs SdlBackend against SDL's dummy video driver, so real windows, events and frames are
 * exercised without a screen. The tests push SDL events into the global queue, poll the backend
 * and compare the InputEvents and the letterboxed output size with worked numbers. Frames are read
 * back with readPixels after endFrame, and one test draws the same commands on HeadlessBackend and
 * compares the two pictures pixel by pixel. The last tests drive a whole Engine and the text input
 * and vibration requests.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::Color;
using engine::Image;
using engine::InputEvent;
using engine::QuadCmd;

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Never a real window from a test.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static engine::EngineConfig config(int w, int h) {
        engine::EngineConfig c;
        c.backend = engine::BackendKind::Sdl;
        c.windowWidth = w;
        c.windowHeight = h;
        return c;
    }
    // A failure is recorded here but null is still returned, so callers assert the result before
    // using it.
    std::unique_ptr<engine::SdlBackend> open(int w, int h) {
        auto b = engine::SdlBackend::create(config(w, h));
        EXPECT_TRUE(b) << "the dummy video driver should give a window";
        return b;
    }
    // Empties what is queued at this moment into a fresh list; calling it and dropping the result
    // clears leftovers before a test pushes its own event.
    static std::vector<InputEvent> poll(engine::Backend& b) {
        std::vector<InputEvent> out;
        b.pollEvents(out);
        return out;
    }
    testsupport::LogCapture log_;
};

TEST_F(SdlWindow, SquareWindowDrawsANineBySixteenPicture) {
    auto b = open(1000, 1000);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->hasWindow());
    EXPECT_TRUE(b->draws());
    EXPECT_EQ(b->outputHeight(), 1000);
    // The height fills the window, and 1000 * 9 / 16 = 562.5 rounds up to 563.
    EXPECT_EQ(b->outputWidth(), 563);

    b->beginFrame(Color(0, 1, 0));
    b->endFrame();
    Image img;
    ASSERT_TRUE(b->readPixels(img)) << "the finished frame outlives presenting";
    EXPECT_EQ(img.width, 563);
    EXPECT_EQ(img.height, 1000);
    // The last pixel of the last row is green, so the clear reached the far corner of the picture.
    EXPECT_EQ(img.pixel(562, 999)[1], 255);
}

TEST_F(SdlWindow, PointerEventsArriveInDrawingPixels) {
    auto b = open(1000, 1000);
    ASSERT_TRUE(b);
    poll(*b);   // whatever the window opening queued
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = 500;
    e.button.y = 400;
    // The event carries the id of the window under test, as a real click would.
    e.button.windowID = SDL_GetWindowID(b->window());
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    auto events = poll(*b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::Type::PointerDown);
    // The left bar is 218 pixels wide, so 500 becomes 282; there is no bar above, so y stays 400.
    EXPECT_EQ(events[0].position, engine::Vec2(282, 400));
}

TEST_F(SdlWindow, ResizingRefitsTheDrawing) {
    auto b = open(540, 960);
    ASSERT_TRUE(b);
    poll(*b);
    SDL_SetWindowSize(b->window(), 1200, 800);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(b->window());
    e.window.data1 = 1200;
    e.window.data2 = 800;
    // SDL may queue a size event of its own for the call above, so the loop below accepts one or
    // more Resized events and checks the size in each.
    SDL_PushEvent(&e);
    bool resized = false;
    for (auto& ev : poll(*b))
        if (ev.type == InputEvent::Type::Resized) {
            resized = true;
            // 800 * 9 / 16 = 450, which leaves (1200 - 450) / 2 = 375 for the left bar.
            EXPECT_EQ(ev.width, 450);
            EXPECT_EQ(ev.height, 800);
        }
    EXPECT_TRUE(resized);
    EXPECT_EQ(b->outputWidth(), 450);
    EXPECT_EQ(b->outputHeight(), 800);
    EXPECT_EQ(b->letterbox().x, 375);

    b->beginFrame(Color(1, 0, 0));
    b->endFrame();
    Image img;
    ASSERT_TRUE(b->readPixels(img));
    EXPECT_EQ(img.width, 450);
    EXPECT_EQ(img.height, 800);
}

TEST_F(SdlWindow, DrawsTheSamePixelsAsTheOffScreenBackend) {
    auto window = open(270, 480);
    ASSERT_TRUE(window);
    engine::EngineConfig off;
    off.drawFrames = true;
    off.surfaceWidth = 270;
    off.surfaceHeight = 480;
    engine::HeadlessBackend headless(off);

    // Red rises with x, green with y, and alpha falls from 255 to 135 across the width, so a
    // flipped, shifted or wrongly blended picture changes the pixels.
    Image picture(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 16);
            p[2] = 128;
            p[3] = uint8_t(255 - x * 8);
        }
    for (engine::Backend* b : {static_cast<engine::Backend*>(window.get()), static_cast<engine::Backend*>(&headless)}) {
        // Each backend draws with a texture it created itself. The texture lives to the end of the
        // loop body, past endFrame.
        auto tex = b->createTexture(picture);
        b->beginFrame(Color(0.2f, 0.3f, 0.4f));
        b->drawQuad({tex.get(), {}, {135, 120}, {100, 60}, 30, Color(1, 1, 1, 0.8f)});
        b->drawQuad({nullptr, {}, {60, 300}, {50, 50}, -20, Color(1, 0.5f, 0, 0.6f)});
        const engine::Rect clip{150, 250, 100, 100};
        b->setClip(&clip);
        // A negative width, with a clip that cuts into the quad.
        b->drawQuad({tex.get(), {}, {200, 300}, {-120, 120}, 0, Color::white()});
        b->endFrame();
    }
    Image a, h;
    ASSERT_TRUE(window->readPixels(a));
    ASSERT_TRUE(headless.readPixels(h));
    ASSERT_EQ(a.width, h.width);
    ASSERT_EQ(a.height, h.height);
    const uint8_t* centre = h.pixel(60, 300);
    // The cleared background is 0.2, 0.3, 0.4 of 255, that is 51, 77, 102. The probe sits at the
    // centre of the second quad, so two blank frames cannot pass as equal.
    EXPECT_FALSE(centre[0] == 51 && centre[1] == 77 && centre[2] == 102) << "something was drawn";
    // The off-screen target turns pictures itself and the window's frame texture lets SDL turn
    // them: along the turned picture's anti-aliased outline they may differ, and inside it by
    // a few steps of filtering.
    auto depthInTurned = [](int x, int y) {
        const double rad = 30 * 3.14159265358979323846 / 180, dx = x + 0.5 - 135, dy = y + 0.5 - 120;
        // Turns the offset from the quad's centre back by 30 degrees, giving coordinates along the
        // quad's own sides.
        const double u = dx * std::cos(rad) + dy * std::sin(rad), v = -dx * std::sin(rad) + dy * std::cos(rad);
        // Distance to the nearest side, positive inside and negative outside. The half sizes 50
        // and 30 belong to the 100x60 quad drawn at 135, 120; change them together.
        return std::min(50 - std::fabs(u), 30 - std::fabs(v));
    };
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const double depth = depthInTurned(x, y);
            // Leaves out a band of 1.5 pixels on both sides of the outline.
            if (std::fabs(depth) < 1.5) continue;
            // Outside the turned quad the limit is tighter, and that area includes the other two
            // quads.
            const int tolerance = depth > 0 ? 6 : 2;
            const uint8_t *p = a.pixel(x, y), *q = h.pixel(x, y);
            // Alpha is not compared, and the break counts a pixel once however many channels
            // differ.
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(p[k]) - int(q[k])) > tolerance) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(SdlWindow, EngineRunsFramesAndQuitsOnTheWindowClosing) {
    engine::EngineConfig c = config(540, 960);
    c.dataDir = testsupport::TempDir().str();
    engine::Engine eng(c);
    ASSERT_TRUE(eng.backend().hasWindow());
    eng.stepFrames(2);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // One step is enough for the queued quit to be seen.
    eng.stepFrames(1);
    EXPECT_TRUE(eng.quitRequested());
}

TEST_F(SdlWindow, HostRequestsWithoutDevicesAreHarmless) {
    auto b = open(540, 960);
    ASSERT_TRUE(b);
    b->setTextInput(true);
    // Asks SDL itself, since text input is a state of the library and not of this window.
    EXPECT_TRUE(SDL_IsTextInputActive());
    b->setTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    // The test machine has no rumble device: one notice, no failure.
    b->vibrate(40);
    b->vibrate(40);
    // At most one, not exactly one: a machine that does have a rumble device logs nothing.
    EXPECT_LE(log_.count("no vibration device"), 1);
}

}  // namespace
