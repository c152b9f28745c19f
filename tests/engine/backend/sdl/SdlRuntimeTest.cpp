#include "engine/backend/sdl/SdlRuntime.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/render/FontRenderer.h"
#include "tests/support/EngineFixture.h"

namespace {

// Engines come and go in one test process; the last one standing must still have SDL.
TEST(SdlRuntime, EnginesOverlapWithoutTearingEachOtherDown) {
    engine::EngineConfig c;
    c.drawFrames = true;
    c.surfaceWidth = 64;
    c.surfaceHeight = 64;
    auto first = std::make_unique<engine::HeadlessBackend>(c);
    auto second = std::make_unique<engine::HeadlessBackend>(c);
    engine::Image img;
    ASSERT_TRUE(first->fonts().render("店", 20, false, img));
    first.reset();

    ASSERT_TRUE(second->fonts().render("铺", 20, false, img));
    EXPECT_GT(img.width, 0);
    auto tex = second->createTexture(img);
    second->beginFrame(engine::Color(1, 0, 0));
    second->drawQuad({tex.get(), {}, {32, 32}, {20, 20}, 0, engine::Color::white()});
    second->endFrame();
    EXPECT_TRUE(second->readPixels(img));
    second.reset();

    // And everything comes back after the last user left.
    engine::HeadlessBackend third(c);
    EXPECT_TRUE(third.fonts().render("货", 20, false, img));
}

}  // namespace
