#include "engine/backend/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlRenderTarget.h"
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::Color;
using engine::Image;
using engine::Node;
using engine::QuadCmd;
using engine::Rect;
using engine::Vec2;
using engine::Vertex;

struct Rgba {
    int r, g, b, a;
};

::testing::AssertionResult pixelNear(const Image& img, int x, int y, Rgba want, int tolerance = 3) {
    const uint8_t* p = img.pixel(x, y);
    int got[4] = {p[0], p[1], p[2], p[3]};
    int exp[4] = {want.r, want.g, want.b, want.a};
    for (int k = 0; k < 4; ++k)
        if (std::abs(got[k] - exp[k]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got[0] << "," << got[1]
                                                 << "," << got[2] << "," << got[3] << " want " << exp[0] << ","
                                                 << exp[1] << "," << exp[2] << "," << exp[3];
    return ::testing::AssertionSuccess();
}

// An 8x4 picture: left half red, right half green.
Image halves() {
    Image img(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = x < 4 ? 255 : 0;
            p[1] = x < 4 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return img;
}

class HeadlessDrawing : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = true;
        c.surfaceWidth = 200;
        c.surfaceHeight = 400;
        return c;
    }
    engine::Backend& backend() { return engine().backend(); }
    Image frame() {
        Image img;
        EXPECT_TRUE(backend().readPixels(img));
        return img;
    }
};

constexpr Color kWhite = Color::white();
constexpr Rgba kClear{255, 255, 255, 255};

struct QuadCase {
    const char* name;
    QuadCmd cmd;
    Vec2 probe;
    Rgba expected;
};

TEST_F(HeadlessDrawing, SolidQuadsCoverTheirAreaOnly) {
    const QuadCase cases[] = {
        {"plain", {nullptr, {}, {50, 60}, {40, 20}, 0, Color(1, 0, 0)}, {50, 60}, {255, 0, 0, 255}},
        {"plain, outside the right edge", {nullptr, {}, {50, 60}, {40, 20}, 0, Color(1, 0, 0)}, {72, 60}, kClear},
        {"plain, outside the bottom edge", {nullptr, {}, {50, 60}, {40, 20}, 0, Color(1, 0, 0)}, {50, 72}, kClear},
        // A 40x40 square turned 45 degrees is a diamond: its tip reaches 28 px from the centre
        // along the axes, while the unturned square's corner region is empty.
        {"turned, tip", {nullptr, {}, {100, 200}, {40, 40}, 45, Color(0, 0, 1)}, {125, 200}, {0, 0, 255, 255}},
        {"turned, old corner", {nullptr, {}, {100, 200}, {40, 40}, 45, Color(0, 0, 1)}, {118, 182}, kClear},
        // A tall thin bar turned a quarter lies flat.
        {"quarter turn", {nullptr, {}, {100, 300}, {10, 80}, 90, Color(0, 1, 0)}, {135, 300}, {0, 255, 0, 255}},
        {"quarter turn, old extent", {nullptr, {}, {100, 300}, {10, 80}, 90, Color(0, 1, 0)}, {100, 335}, kClear},
        // Turning is clockwise on screen: the top of a tall bar swings to the right.
        {"clockwise, right of top", {nullptr, {}, {100, 300}, {10, 80}, 30, Color(0, 1, 0)}, {117, 270}, {0, 255, 0, 255}},
        {"clockwise, left of top", {nullptr, {}, {100, 300}, {10, 80}, 30, Color(0, 1, 0)}, {83, 270}, kClear},
        {"half transparent blends", {nullptr, {}, {50, 60}, {40, 20}, 0, Color(0, 0, 1, 0.5f)}, {50, 60}, {127, 127, 255, 255}},
        {"negative size still fills", {nullptr, {}, {50, 60}, {-40, -20}, 0, Color(1, 0, 0)}, {50, 60}, {255, 0, 0, 255}},
        {"fully transparent draws nothing", {nullptr, {}, {50, 60}, {40, 20}, 0, Color(1, 0, 0, 0)}, {50, 60}, kClear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend().beginFrame(kWhite);
        backend().drawQuad(c.cmd);
        backend().endFrame();
        Image img = frame();
        ASSERT_EQ(img.width, 200);
        ASSERT_EQ(img.height, 400);
        EXPECT_TRUE(pixelNear(img, int(c.probe.x), int(c.probe.y), c.expected));
    }
}

TEST_F(HeadlessDrawing, TexturedQuadsSampleFlipTintAndCrop) {
    auto tex = backend().createTexture(halves());
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 8);
    EXPECT_EQ(tex->height(), 4);
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
    struct Case {
        const char* name;
        QuadCmd cmd;
        Rgba left, right;   // probes a quarter in from each side, on the centre line
    };
    // The quad spans x 60..140 around (100, 100), 40 high.
    const Case cases[] = {
        {"as drawn", {tex.get(), {}, {100, 100}, {80, 40}, 0, kWhite}, red, green},
        {"flipped horizontally", {tex.get(), {}, {100, 100}, {-80, 40}, 0, kWhite}, green, red},
        {"flipped vertically keeps sides", {tex.get(), {}, {100, 100}, {80, -40}, 0, kWhite}, red, green},
        {"half turn swaps sides", {tex.get(), {}, {100, 100}, {80, 40}, 180, kWhite}, green, red},
        {"right half only", {tex.get(), {4, 0, 4, 4}, {100, 100}, {80, 40}, 0, kWhite}, green, green},
        {"tinted blue multiplies", {tex.get(), {}, {100, 100}, {80, 40}, 0, Color(0, 1, 1)}, {0, 0, 0, 255}, green},
        {"half alpha over white", {tex.get(), {}, {100, 100}, {80, 40}, 0, Color(1, 1, 1, 0.5f)}, {255, 127, 127, 255},
         {127, 255, 127, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend().beginFrame(kWhite);
        backend().drawQuad(c.cmd);
        backend().endFrame();
        Image img = frame();
        EXPECT_TRUE(pixelNear(img, 70, 100, c.left));
        EXPECT_TRUE(pixelNear(img, 130, 100, c.right));
        EXPECT_TRUE(pixelNear(img, 100, 125, kClear));
    }
}

TEST_F(HeadlessDrawing, QuarterTurnedTextureStandsUp) {
    auto tex = backend().createTexture(halves());
    backend().beginFrame(kWhite);
    // Clockwise on screen: the left (red) half ends up on top.
    backend().drawQuad({tex.get(), {}, {100, 200}, {80, 40}, 90, kWhite});
    backend().endFrame();
    Image img = frame();
    EXPECT_TRUE(pixelNear(img, 100, 170, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 100, 230, {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 130, 200, kClear));
}

TEST_F(HeadlessDrawing, TrianglesUseVertexColoursAndTextureCoordinates) {
    // Solid: one triangle with its right angle at the top-left.
    const Vertex solid[3] = {{{10, 10}, Color(1, 0, 1), {}}, {{110, 10}, Color(1, 0, 1), {}}, {{10, 110}, Color(1, 0, 1), {}}};
    backend().beginFrame(kWhite);
    backend().drawTriangles(nullptr, solid, 3, nullptr, 0);
    backend().endFrame();
    Image img = frame();
    EXPECT_TRUE(pixelNear(img, 30, 30, {255, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(img, 90, 90, kClear));   // beyond the hypotenuse

    // Textured: an indexed quad showing only the texture's right half, tinted by a vertex colour
    // that must not be mixed with a tint left behind by an earlier quad.
    auto tex = backend().createTexture(halves());
    const Color tint(1, 1, 1, 1);
    const Vertex quad[4] = {{{0, 200}, tint, {0.5f, 0}}, {{200, 200}, tint, {1, 0}},
                            {{200, 300}, tint, {1, 1}},   {{0, 300}, tint, {0.5f, 1}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    backend().beginFrame(kWhite);
    backend().drawQuad({tex.get(), {}, {100, 50}, {40, 40}, 0, Color(0, 0, 0, 0.5f)});
    backend().drawTriangles(tex.get(), quad, 4, indices, 6);
    backend().endFrame();
    img = frame();
    EXPECT_TRUE(pixelNear(img, 20, 250, {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 180, 250, {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 100, 310, kClear));
}

TEST_F(HeadlessDrawing, ClipLimitsDrawingUntilCleared) {
    const QuadCmd fill{nullptr, {}, {100, 200}, {200, 400}, 0, Color(1, 0, 0)};
    const QuadCmd fill2{nullptr, {}, {100, 200}, {200, 400}, 0, Color(0, 0, 1)};
    const Rect leftTop{0, 0, 100, 100};
    const Rect nothing{50, 50, 0, 0};
    backend().beginFrame(kWhite);
    backend().setClip(&leftTop);
    backend().drawQuad(fill);
    backend().setClip(&nothing);
    backend().drawQuad(fill2);
    backend().endFrame();
    Image img = frame();
    EXPECT_TRUE(pixelNear(img, 50, 50, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 150, 50, kClear));
    EXPECT_TRUE(pixelNear(img, 50, 150, kClear));

    // A clip does not leak into the next frame, and clearing it draws everywhere again.
    backend().beginFrame(kWhite);
    backend().drawQuad(fill2);
    backend().setClip(&leftTop);
    backend().setClip(nullptr);
    backend().drawQuad(fill);
    backend().endFrame();
    img = frame();
    EXPECT_TRUE(pixelNear(img, 150, 300, {255, 0, 0, 255}));
}

TEST_F(HeadlessDrawing, ReadsOnlyFinishedFrames) {
    Image img;
    EXPECT_FALSE(backend().readPixels(img)) << "nothing drawn yet";
    EXPECT_EQ(backend().framesDrawn(), 0u);

    backend().beginFrame(Color(0, 0, 1));
    backend().endFrame();
    backend().beginFrame(Color(1, 0, 0));
    EXPECT_FALSE(backend().readPixels(img)) << "mid-frame";
    EXPECT_TRUE(log_.contains("readPixels during a frame"));
    backend().endFrame();

    ASSERT_TRUE(backend().readPixels(img));
    EXPECT_TRUE(pixelNear(img, 0, 0, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(img, 199, 399, {255, 0, 0, 255}));
    EXPECT_EQ(backend().framesDrawn(), 2u);
    EXPECT_TRUE(backend().draws());
}

TEST_F(HeadlessDrawing, EmptyOrInconsistentPicturesGiveSizedTexturesThatDrawNothing) {
    Image broken(4, 4);
    broken.rgba.resize(3);
    auto a = backend().createTexture(Image());
    auto b = backend().createTexture(broken);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->width(), 4);
    EXPECT_TRUE(log_.contains("does not match"));
    backend().beginFrame(kWhite);
    backend().drawQuad({a.get(), {}, {100, 100}, {50, 50}, 0, kWhite});
    backend().drawQuad({b.get(), {}, {100, 100}, {50, 50}, 0, kWhite});
    backend().endFrame();
    EXPECT_TRUE(pixelNear(frame(), 100, 100, kClear));
}

TEST_F(HeadlessDrawing, TextureOfAnotherEngineIsSkipped) {
    auto otherConfig = makeConfig();
    engine::HeadlessBackend other(otherConfig);
    Image white(2, 2);
    std::fill(white.rgba.begin(), white.rgba.end(), uint8_t(255));
    auto foreign = other.createTexture(white);
    backend().beginFrame(Color(0, 0, 0));
    backend().drawQuad({foreign.get(), {}, {100, 100}, {50, 50}, 0, kWhite});
    backend().endFrame();
    EXPECT_TRUE(pixelNear(frame(), 100, 100, {0, 0, 0, 255}));
}

// The default headless engine does not draw, but textures still know their size.
class HeadlessNoDraw : public testsupport::EngineTest {};

TEST_F(HeadlessNoDraw, TexturesKeepTheirSizeAndReadingFramesIsRefused) {
    engine::Backend& b = engine().backend();
    EXPECT_FALSE(b.draws());
    EXPECT_FALSE(b.hasWindow());
    EXPECT_EQ(b.outputWidth(), 1080);
    EXPECT_EQ(b.outputHeight(), 1920);
    auto tex = b.createTexture(Image(33, 17));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 33);
    EXPECT_EQ(tex->height(), 17);

    b.beginFrame(kWhite);
    b.drawQuad({tex.get(), {}, {10, 10}, {5, 5}, 0, kWhite});
    b.endFrame();
    EXPECT_EQ(b.framesDrawn(), 0u);
    Image img;
    EXPECT_FALSE(b.readPixels(img));
    EXPECT_FALSE(b.readPixels(img));
    EXPECT_EQ(log_.count("frames are not drawn"), 1);
}

TEST_F(HeadlessNoDraw, FontsAreLookedUpOnlyWhenTextIsMeasured) {
    // Runs without text (the simulator, most tests) must not pay for the font configuration.
    auto& fonts = dynamic_cast<engine::TtfFontRenderer&>(engine().backend().fonts());
    Node& canvas = engine().createNode("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    canvas.createChild("Picture").addComponent<engine::ui::Image>();
    engine().stepFrames(3);
    EXPECT_FALSE(fonts.located());
    auto& label = canvas.createChild("Label").addComponent<engine::ui::Text>();
    label.setText("金币 12");
    engine().stepFrames(1);
    EXPECT_FALSE(fonts.located()) << "a label that nobody measures or draws";
    (void)label.preferredWidth();
    EXPECT_TRUE(fonts.located());
}

TEST_F(HeadlessNoDraw, RecordsHostRequests) {
    auto& b = dynamic_cast<engine::HeadlessBackend&>(engine().backend());
    b.vibrate(30);
    EXPECT_FALSE(b.openUrl("https://example.invalid/a"));
    b.setOpenUrlResult(true);
    EXPECT_TRUE(b.openUrl("https://example.invalid/b"));
    b.setTextInput(true);
    EXPECT_EQ(b.vibrations(), std::vector<int>{30});
    EXPECT_EQ(b.openedUrls(), (std::vector<std::string>{"https://example.invalid/a", "https://example.invalid/b"}));
    EXPECT_TRUE(b.textInputOn());
}

}  // namespace

namespace {
// Pictures cut into pieces (nine-sliced panels, pills) meet at edges that fall between pixels
// once scaled; the pieces must close up there, with no row or column of the background between.
TEST_F(HeadlessDrawing, TexturedQuadsMeetingBetweenPixelsLeaveNoGap) {
    Image green(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = green.pixel(x, y);
            p[0] = 0, p[1] = 200, p[2] = 0, p[3] = 255;
        }
    auto tex = backend().createTexture(green);
    const Rgba fill{0, 200, 0, 255};
    for (float edge : {50.25f, 50.5f, 50.75f, 51.f}) {
        SCOPED_TRACE(edge);
        backend().beginFrame(kWhite);
        // Above and below the edge (y 30.4 .. edge .. 70.6), and left and right of x = edge.
        backend().drawQuad({tex.get(), {}, {100, (30.4f + edge) / 2}, {40, edge - 30.4f}, 0, kWhite});
        backend().drawQuad({tex.get(), {}, {100, (edge + 70.6f) / 2}, {40, 70.6f - edge}, 0, kWhite});
        backend().drawQuad({tex.get(), {}, {(20.4f + edge) / 2, 200}, {edge - 20.4f, 40}, 0, kWhite});
        backend().drawQuad({tex.get(), {}, {(edge + 80.6f) / 2, 200}, {80.6f - edge, 40}, 0, kWhite});
        backend().endFrame();
        Image img = frame();
        for (int y = 32; y <= 68; ++y) EXPECT_TRUE(pixelNear(img, 100, y, fill)) << "row " << y;
        for (int x = 22; x <= 78; ++x) EXPECT_TRUE(pixelNear(img, x, 200, fill)) << "column " << x;
    }
}
}  // namespace

namespace {
// A picture with a soft, uneven alpha and no symmetry, so any wrong flip or region shows.
Image gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t((x * 7 + y * 13) % 256);
            p[3] = uint8_t(64 + (x + 2 * y) % 192);
        }
    return img;
}
Image opaque(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image img(w, h);
    for (int i = 0; i < w * h; ++i) {
        img.rgba[std::size_t(i) * 4] = r;
        img.rgba[std::size_t(i) * 4 + 1] = g;
        img.rgba[std::size_t(i) * 4 + 2] = b;
        img.rgba[std::size_t(i) * 4 + 3] = 255;
    }
    return img;
}
// Largest channel difference over the picture.
int worstDifference(const Image& a, const Image& b) {
    int worst = a.width == b.width && a.height == b.height ? 0 : 255;
    for (std::size_t i = 0; worst < 255 && i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}
// Pixels that differ by more than `by` in some channel.
long pixelsOff(const Image& a, const Image& b, int by) {
    long off = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t k = 0; k < 4; ++k) d = std::max(d, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
        off += d > by;
    }
    return off;
}
}  // namespace

TEST_F(HeadlessDrawing, ShortcutsDrawWhatEveryDrawAsAskedDraws) {
    // Each frame is drawn twice, with and without the shortcuts (hidden draws skipped, half
    // turns and flips as mirrored copies, the repeated opening copied back); only filtering
    // may differ, by a little.
    auto soft = backend().createTexture(gradient(16, 10));
    auto wall = backend().createTexture(opaque(4, 4, 30, 90, 200));
    auto clear = backend().createTexture(Image(6, 6));  // every pixel transparent
    struct Case {
        const char* name;
        std::vector<QuadCmd> quads;
        bool someSkipped;
    };
    const Case cases[] = {
        {"half turn", {{soft.get(), {}, {100, 120}, {64, 40}, 180, kWhite}}, false},
        {"half turn the other way round", {{soft.get(), {}, {100, 120}, {64, 40}, -180, kWhite}}, false},
        {"mirrored region", {{soft.get(), {3, 2, 9, 6}, {90, 200}, {-90, 60}, 0, kWhite}}, false},
        {"both flips, scaled down", {{soft.get(), {}, {60, 60}, {-12, -8}, 0, kWhite}}, false},
        {"turned, then flipped", {{soft.get(), {}, {100, 100}, {80, 50}, 30, kWhite},
                                  {soft.get(), {}, {100, 300}, {-80, 50}, 0, kWhite}}, false},
        {"covered by a later wall", {{soft.get(), {}, {100, 100}, {60, 40}, 0, kWhite},
                                     {wall.get(), {}, {100, 100}, {120, 90}, 0, kWhite}}, true},
        {"wall seen through a faded wall", {{soft.get(), {}, {100, 100}, {60, 40}, 0, kWhite},
                                            {wall.get(), {}, {100, 100}, {120, 90}, 0, Color(1, 1, 1, 0.5f)}}, false},
        {"solid cover", {{soft.get(), {}, {100, 100}, {60, 40}, 0, kWhite},
                         {nullptr, {}, {100, 200}, {200, 400}, 0, Color(0.2f, 0.4f, 0.6f)}}, true},
        {"invisible picture and off-screen", {{clear.get(), {}, {100, 100}, {60, 60}, 0, kWhite},
                                              {soft.get(), {}, {-300, 100}, {60, 60}, 0, kWhite}}, true},
    };
    auto draw = [&](const std::vector<QuadCmd>& quads, bool shortcuts) {
        backend().setDrawShortcuts(shortcuts);
        backend().beginFrame(Color(0.9f, 0.9f, 0.8f));
        for (const QuadCmd& q : quads) backend().drawQuad(q);
        backend().endFrame();
        backend().setDrawShortcuts(true);
        return frame();
    };
    auto* target = dynamic_cast<engine::HeadlessBackend&>(backend()).renderTarget();
    ASSERT_NE(target, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image reference = draw(c.quads, false);
        Image shown = draw(c.quads, true);
        EXPECT_EQ(target->skippedLastFrame() > 0, c.someSkipped);
        EXPECT_LE(worstDifference(shown, reference), 40);
        EXPECT_TRUE(pixelNear(shown, 100, 100, [&] {
            const uint8_t* p = reference.pixel(100, 100);
            return Rgba{p[0], p[1], p[2], p[3]};
        }(), 24));
    }
}

namespace {
// One frame of a small scene: what is drawn, as the engine would hand it to the backend.
struct Scene {
    float moverX = 40;          // a soft picture crossing the still ones
    bool badge = false;         // appears and goes
    float tint = 1;             // colour of a still picture that may change
    float pulse = 50;           // size of a picture that grows and shrinks
    float spin = 20;            // turn of a turned picture
    float maskedY = 300;        // a picture inside a clip
};
// The box around the pixels that differ, for failure messages.
std::string differingBox(const Image& a, const Image& b) {
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            if (std::memcmp(a.pixel(x, y), b.pixel(x, y), 4) != 0)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return "nothing";
    return std::to_string(x0) + "," + std::to_string(y0) + " .. " + std::to_string(x1) + "," + std::to_string(y1);
}
}  // namespace

TEST_F(HeadlessDrawing, OnlyWhatChangedIsRedrawnAndEachFrameEqualsAFullRedraw) {
    // Still pictures scaled up (one partly off the screen, as the game's scenery is), turned,
    // clipped and triangles, with pictures moving, appearing, going, tinted and pulsing over
    // them. Each frame must equal the same frame drawn whole with every draw made as asked.
    auto soft = backend().createTexture(gradient(16, 10));
    auto tall = backend().createTexture(gradient(9, 23));
    auto wall = backend().createTexture(opaque(8, 8, 200, 120, 40));
    auto* target = dynamic_cast<engine::HeadlessBackend&>(backend()).renderTarget();
    ASSERT_NE(target, nullptr);
    auto draw = [&](const Scene& s) {
        backend().beginFrame(Color(0.9f, 0.9f, 0.8f));
        backend().drawQuad({soft.get(), {}, {100, 150}, {212, 310}, 0, kWhite});  // x from -6
        backend().drawQuad({wall.get(), {}, {100, 330}, {180, 60}, 0, Color(s.tint, 1, 1)});
        backend().drawQuad({tall.get(), {}, {140, 90}, {70, 120}, s.spin, kWhite});
        backend().drawQuad({tall.get(), {2, 3, 5, 11}, {60, 230}, {47, 93}, 0, Color(1, 1, 1, 0.8f)});
        const Vertex tri[3] = {{{20, 380}, Color(1, 0, 0, 0.7f), {0, 0}},
                               {{180, 360}, Color(0, 1, 0, 0.7f), {1, 0}},
                               {{90, 300}, Color(0, 0, 1, 0.7f), {0, 1}}};
        backend().drawTriangles(soft.get(), tri, 3, nullptr, 0);
        backend().drawQuad({soft.get(), {}, {s.moverX, 120}, {37, 29}, 0, kWhite});
        if (s.badge) backend().drawQuad({nullptr, {}, {150, 250}, {30, 18}, 0, Color(0.1f, 0.6f, 0.2f)});
        backend().drawQuad({tall.get(), {}, {60, 60}, {s.pulse, s.pulse * 1.3f}, 0, kWhite});
        const Rect mask{110, 270, 60, 50};
        backend().setClip(&mask);
        backend().drawQuad({soft.get(), {}, {140, s.maskedY}, {90, 40}, 0, kWhite});
        backend().setClip(nullptr);
        backend().endFrame();
    };
    struct Step {
        const char* what;
        Scene scene;
        bool nothingRedrawn;
        bool wholeRedrawn;
        bool stillOpeningCopiedBack = false;
    };
    Scene s;
    std::vector<Step> steps;
    auto step = [&](const char* what, bool nothing, bool whole, bool copiedBack = false) {
        steps.push_back({what, s, nothing, whole, copiedBack});
    };
    step("first frame", false, true);
    step("the same again", true, false);
    s.moverX = 52;
    step("a picture moves over scaled ones", false, false);
    s.moverX = 190;
    step("it moves to the edge, over the turned one", false, false);
    s.badge = true;
    step("a badge appears", false, false);
    s.badge = false;
    step("the badge goes", false, false);
    s.tint = 0.4f;
    step("a still picture is tinted", false, false);
    s.pulse = 64;
    step("a picture grows", false, false);
    s.pulse = 58;
    step("and shrinks", false, false);
    s.spin = 47;
    step("the turned picture turns", false, false);
    s.maskedY = 285;
    step("the clipped picture moves inside its clip", false, false);
    step("nothing changes", true, false);
    s.moverX = 30, s.badge = true, s.pulse = 30, s.maskedY = 320;
    step("several at once", false, false);
    // Much changing after a still opening: drawn whole once, keeping the picture of the
    // opening, which the following frames copy back under what changes.
    s.pulse = 200;
    step("a picture grows over half the screen", false, true);
    s.pulse = 190, s.maskedY = 300;
    step("it shrinks and the clipped picture moves", false, false, true);
    s.spin = 60;
    step("a picture of the opening turns", false, false);

    std::vector<Image> shown;
    for (const Step& st : steps) {
        draw(st.scene);
        shown.push_back(frame());
        SCOPED_TRACE(st.what);
        EXPECT_EQ(target->dirtyRectsLastFrame() == 0, st.nothingRedrawn);
        EXPECT_EQ(target->redrawnPixelsLastFrame() == 200L * 400L, st.wholeRedrawn)
            << target->redrawnPixelsLastFrame() << " pixels redrawn";
        EXPECT_EQ(target->restoredLastFrame() > 0, st.stillOpeningCopiedBack);
    }
    EXPECT_GT(target->scaledCopies(), 0u);
    // Exactly what the same frame drawn whole gives; and what every draw made as asked gives,
    // besides the turned picture's outline (turned by the target's own routine, not SDL's).
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        target->invalidate();
        draw(steps[i].scene);
        const Image whole = frame();
        EXPECT_EQ(worstDifference(shown[i], whole), 0) << "differs in " << differingBox(shown[i], whole);
        backend().setDrawShortcuts(false);
        draw(steps[i].scene);
        backend().setDrawShortcuts(true);
        const Image reference = frame();
        EXPECT_LE(pixelsOff(shown[i], reference, 12), 600) << "differs in " << differingBox(shown[i], reference);
        EXPECT_LE(pixelsOff(shown[i], reference, 96), 120) << "differs in " << differingBox(shown[i], reference);
    }
    backend().setDrawShortcuts(false);
    draw(steps.back().scene);
    backend().setDrawShortcuts(true);
    // After a frame drawn without the shortcuts, the next is drawn whole.
    draw(steps.back().scene);
    EXPECT_EQ(target->redrawnPixelsLastFrame(), 200L * 400L);
}

TEST_F(HeadlessDrawing, RepeatedOpeningIsCopiedBackAndWhatFollowsIsDrawnAnew) {
    auto wall = backend().createTexture(opaque(8, 8, 200, 120, 40));
    auto soft = backend().createTexture(gradient(16, 10));
    auto* target = dynamic_cast<engine::HeadlessBackend&>(backend()).renderTarget();
    ASSERT_NE(target, nullptr);
    // A full-screen opening worth keeping, then a big picture that moves every frame (so much
    // to redraw that keeping the opening pays).
    auto draw = [&](float x, Color opening, bool shortcuts) {
        backend().setDrawShortcuts(shortcuts);
        backend().beginFrame(kWhite);
        backend().drawQuad({wall.get(), {}, {100, 200}, {200, 400}, 0, opening});
        backend().drawQuad({soft.get(), {}, {100, 200}, {150, 300}, 15, kWhite});
        backend().drawQuad({soft.get(), {}, {x, 100}, {160, 200}, 0, kWhite});
        backend().endFrame();
        backend().setDrawShortcuts(true);
        return frame();
    };
    const Color plain = kWhite, tinted = Color(0.5f, 1, 1);
    struct Step {
        float x;
        Color opening;
        int restored;  // opening draws copied back
    };
    const Step steps[] = {{50, plain, 0}, {60, plain, 0}, {70, plain, 2}, {80, tinted, 0}, {90, tinted, 0}, {90, tinted, 2}};
    std::vector<Image> shown;
    for (const Step& s : steps) {
        shown.push_back(draw(s.x, s.opening, true));
        EXPECT_EQ(target->restoredLastFrame(), s.restored) << "at x " << s.x;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(steps[i].x);
        target->invalidate();
        EXPECT_EQ(worstDifference(shown[i], draw(steps[i].x, steps[i].opening, true)), 0);
        // Besides the turned picture's outline.
        const Image reference = draw(steps[i].x, steps[i].opening, false);
        EXPECT_LE(pixelsOff(shown[i], reference, 12), 1200) << "differs in " << differingBox(shown[i], reference);
        EXPECT_LE(pixelsOff(shown[i], reference, 96), 240) << "differs in " << differingBox(shown[i], reference);
    }
}
