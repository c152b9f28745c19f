/*
 * Checks how Letterbox::fit places the largest centred box of a given aspect inside a drawable,
 * and how toOutput turns a window point into a pixel of that box. The first two sizes are drawable
 * pixels, the next two the window in points. The tables pass the aspect once as 1080x1920 and once
 * as 9x16, which describe the same shape.
 */
#include "engine/backend/sdl/Letterbox.h"

#include <gtest/gtest.h>

namespace {
using engine::Letterbox;

TEST(Letterbox, FitsTheDesignAspectCentredWithBars) {
    struct Case {
        int dw, dh, ww, wh;
        int x, y, w, h;
    };
    // In the 1000x1000 case height is the limit: 1000 * 9 / 16 = 562.5 becomes width 563, and the
    // bar (1000 - 563) / 2 = 218.5 drops to 218.
    const Case cases[] = {
        {540, 960, 540, 960, 0, 0, 540, 960},       // exact
        {1000, 1000, 1000, 1000, 218, 0, 563, 1000},  // square: bars left and right
        {1920, 1080, 1920, 1080, 656, 0, 608, 1080},  // landscape
        {540, 1200, 540, 1200, 0, 120, 540, 960},   // taller phone: bars top and bottom
        {2000, 2000, 1000, 1000, 437, 0, 1125, 2000},  // high-density: drawable pixels count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh);
        Letterbox box = Letterbox::fit(c.dw, c.dh, c.ww, c.wh, 1080, 1920);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.w);
        EXPECT_EQ(box.height, c.h);
    }
}

TEST(Letterbox, MapsWindowPointsIntoTheDrawing) {
    struct Case {
        int dw, dh, ww, wh;
        float px, py, ox, oy;
    };
    const Case cases[] = {
        {1000, 1000, 1000, 1000, 218, 0, 0, 0},          // the drawing's top-left corner
        {1000, 1000, 1000, 1000, 500, 500, 282, 500},
        {1000, 1000, 1000, 1000, 10, 10, -208, 10},      // on a bar: outside the drawing
        {540, 1200, 540, 1200, 270, 120, 270, 0},
        {2000, 2000, 1000, 1000, 500, 250, 563, 500},    // points scale to pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << " at " << c.px << "," << c.py);
        Letterbox box = Letterbox::fit(c.dw, c.dh, c.ww, c.wh, 9, 16);
        // The point is scaled to pixels before the bar is taken off: 500 * 2 - 437 = 563 in the
        // last case. Points on a bar are not clamped, hence -208.
        engine::Vec2 p = box.toOutput({c.px, c.py});
        EXPECT_FLOAT_EQ(p.x, c.ox);
        EXPECT_FLOAT_EQ(p.y, c.oy);
    }
}

TEST(Letterbox, DegenerateSizesStayUsable) {
    Letterbox box = Letterbox::fit(0, 0, 0, 0, 0, 0);
    EXPECT_GE(box.width, 1);
    EXPECT_GE(box.height, 1);
    // Zero sizes must not turn the scale into 0 / 0; it falls back to 1.
    EXPECT_FLOAT_EQ(box.pixelsPerPointX, 1.f);
}

}  // namespace
