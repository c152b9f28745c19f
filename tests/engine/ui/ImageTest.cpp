/*
 * Renders images in their different modes and judges them by the pixels of the finished frame.
 * Each test puts an image at the centre of a canvas, changes its settings, draws a frame and then
 * counts lit pixels in an area or probes single points. Counts show how much was drawn and probes
 * show where, so a fill of the right size on the wrong side still fails. A frame shows the
 * settings it was drawn with, so a new one is taken after each change.
 */
#include "engine/ui/Image.h"

#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::FillMethod;
using engine::ui::Image;
using engine::ui::ImageType;

namespace {
// A 200x100-unit image at the canvas centre is 100x50 pixels on the 540x960 surface:
// x 220..320, y 455..505.
constexpr int kX0 = 220, kY0 = 455, kW = 100, kH = 50;

// One fill setting with its expected result. A negative litProbe.x means that no point should be
// lit, and that probe is skipped.
struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float litShare;           // of the image's pixels
    Vec2 litProbe, darkProbe; // fractions of the image (0,0 = top-left)
};
// The radial rows sweep whole quarters starting on an axis, so they cover whole quadrants and
// their share of the area equals the amount even in a 2:1 rect. Clockwise from the bottom reaches
// the lower-left quadrant first, hence the lit probe at (0.2, 0.8).
const FillCase kFill[] = {
    {"horizontal half from the left", FillMethod::Horizontal, 0, true, 0.5f, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
    {"horizontal half from the right", FillMethod::Horizontal, 1, true, 0.5f, 0.5f, {0.75f, 0.5f}, {0.25f, 0.5f}},
    {"vertical quarter from the bottom", FillMethod::Vertical, 0, true, 0.25f, 0.25f, {0.5f, 0.9f}, {0.5f, 0.6f}},
    {"vertical half from the top", FillMethod::Vertical, 1, true, 0.5f, 0.5f, {0.5f, 0.25f}, {0.5f, 0.75f}},
    {"radial quarter clockwise from the bottom", FillMethod::Radial360, 0, true, 0.25f, 0.25f, {0.2f, 0.8f},
     {0.8f, 0.8f}},
    {"radial quarter counter-clockwise from the bottom", FillMethod::Radial360, 0, false, 0.25f, 0.25f,
     {0.8f, 0.8f}, {0.2f, 0.8f}},
    {"radial three quarters from the top", FillMethod::Radial360, 2, true, 0.75f, 0.75f, {0.8f, 0.2f},
     {0.2f, 0.2f}},
    {"empty", FillMethod::Horizontal, 0, true, 0.f, 0.f, {-1, -1}, {0.5f, 0.5f}},
};
}  // namespace

TEST_F(UiScene, FillAmountCoversItsShareOfThePixels) {
    Node& canvas = makeCanvas();
    auto& rt = rect(canvas, "Bar", {200, 100});
    auto& img = rt.node().addComponent<Image>();
    img.setType(ImageType::Filled);
    for (const auto& c : kFill) {
        SCOPED_TRACE(c.name);
        img.setFillMethod(c.method);
        img.setFillOrigin(c.origin);
        img.setFillClockwise(c.clockwise);
        img.setFillAmount(c.amount);
        auto f = frame();
        int lit = countLit(f, kX0, kY0, kX0 + kW, kY0 + kH);
        // The slack is 3% of 5000 pixels, so a half fill may light 2350 to 2650.
        EXPECT_NEAR(lit, c.litShare * kW * kH, kW * kH * 0.03);
        EXPECT_EQ(countLit(f, 0, 0, 540, 960), lit) << "nothing drawn outside the rect";
        if (c.litProbe.x >= 0) {
            EXPECT_GT(px(f, kX0 + int(c.litProbe.x * kW), kY0 + int(c.litProbe.y * kH))[0], 127);
        }
        EXPECT_LT(px(f, kX0 + int(c.darkProbe.x * kW), kY0 + int(c.darkProbe.y * kH))[0], 128);
    }
}

TEST_F(UiScene, FilledSpriteShowsTheMatchingPartOfTheTexture) {
    // Left half red, right half blue: a half fill from the left shows only red.
    engine::Image pic = solid(64, 32, 255, 0, 0);
    // The comma joins both assignments into the inner loop's body: red is cleared and blue set for
    // the same pixel.
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) pic.pixel(x, y)[0] = 0, pic.pixel(x, y)[2] = 255;
    Node& canvas = makeCanvas();
    auto& img = rect(canvas, "Bar", {200, 100}).node().addComponent<Image>();
    img.setTexture(texture(pic));
    img.setType(ImageType::Filled);
    img.setFillAmount(0.5f);
    // Method and origin are still at their defaults here, and with those a half fill has to light
    // the left side.
    auto f = frame();
    EXPECT_NEAR(countLit(f, kX0, kY0, kX0 + kW, kY0 + kH, 0), kW * kH / 2, kW * kH * 0.03);
    EXPECT_LT(countLit(f, kX0, kY0, kX0 + kW, kY0 + kH, 2), kW * kH * 0.02) << "blue leaked in";

    img.setFillMethod(FillMethod::Horizontal);
    img.setFillOrigin(1);
    f = frame();
    EXPECT_LT(countLit(f, kX0, kY0, kX0 + kW, kY0 + kH, 0), kW * kH * 0.02) << "red leaked in";
}

TEST_F(UiScene, SlicedKeepsCornerPixelsAndStretchesTheMiddle) {
    // 30x30 sprite: a 10-pixel red border around a green middle.
    engine::Image pic = solid(30, 30, 255, 0, 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) pic.pixel(x, y)[0] = 0, pic.pixel(x, y)[1] = 255;
    engine::Sprite s;
    s.texture = texture(pic);
    // All four borders are equal, so the test does not depend on which index is which side.
    s.border[0] = s.border[1] = s.border[2] = s.border[3] = 10;
    Node& canvas = makeCanvas();
    auto& img = rect(canvas, "Panel", {200, 100}).node().addComponent<Image>();
    img.setSprite(s);
    img.setType(ImageType::Sliced);
    auto f = frame();
    // Borders are 10 units = 5 pixels on every side; the middle is green.
    EXPECT_EQ(px(f, kX0 + 2, kY0 + 25)[0], 255);
    EXPECT_EQ(px(f, kX0 + kW - 3, kY0 + 25)[0], 255);
    EXPECT_EQ(px(f, kX0 + 50, kY0 + 2)[0], 255);
    EXPECT_EQ(px(f, kX0 + 50, kY0 + kH - 3)[0], 255);
    // Plain stretching would make the left border a third of the width, about 33 pixels, and this
    // point 8 pixels in would be red. Green here proves that the border kept its 5 pixels.
    EXPECT_EQ(px(f, kX0 + 8, kY0 + 25)[1], 255);
    EXPECT_EQ(px(f, kX0 + 50, kY0 + 8)[1], 255);
    EXPECT_EQ(px(f, kX0 + kW - 8, kY0 + kH - 8)[1], 255);

    // Without the centre the green has to vanish while the border stays.
    img.setFillCenter(false);
    f = frame();
    EXPECT_EQ(px(f, kX0 + 50, kY0 + 25)[1], 0);
    EXPECT_EQ(px(f, kX0 + 2, kY0 + 25)[0], 255);
}

TEST_F(UiScene, SpriteLessImageIsASolidRectUnlessTransparent) {
    Node& canvas = makeCanvas();
    auto& img = rect(canvas, "Panel", {200, 100}).node().addComponent<Image>();
    img.setColor({0, 1, 0, 1});
    auto f = frame();
    // The count is exact because the edges of the rect fall on whole pixels.
    EXPECT_EQ(countLit(f, 0, 0, 540, 960, 1), kW * kH);
    img.setColor({0, 1, 0, 0});
    f = frame();
    EXPECT_EQ(countLit(f, 0, 0, 540, 960, 1), 0);
}

TEST_F(UiScene, PreserveAspectFitsTheSpriteInsideTheRect) {
    Node& canvas = makeCanvas();
    auto& rt = rect(canvas, "Icon", {200, 200});
    auto& img = rt.node().addComponent<Image>();
    img.setTexture(texture(solid(100, 50, 255, 255, 255)));
    img.setPreserveAspect(true);
    auto f = frame();
    // 100x100 px rect at x 220..320, y 430..530; the 2:1 picture covers y 455..505.
    EXPECT_NEAR(countLit(f, 0, 0, 540, 960), 100 * 50, 100);
    // This point is inside the rect but in the empty band above the picture, which ends at y 455.
    EXPECT_LT(px(f, 270, 440)[0], 128);
    EXPECT_GT(px(f, 270, 480)[0], 127);

    // The native size takes one unit per texture pixel, so the 200x200 rect becomes 100x50.
    img.setNativeSize();
    EXPECT_FLOAT_EQ(rt.size().x, 100);
    EXPECT_FLOAT_EQ(rt.size().y, 50);
}

}  // namespace uitest
