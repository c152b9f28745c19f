#include "engine/render/DrawContext.h"

#include "engine/ui/Image.h"
#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::Image;

namespace {
struct TransformCase {
    const char* name;
    Vec3 parentScale;
    Vec3 euler;        // of the image node
    Vec3 scale;        // of the image node
};
const TransformCase kTransforms[] = {
    {"plain", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
    {"turned a quarter left", {1, 1, 1}, {0, 0, 90}, {1, 1, 1}},
    {"turned a quarter right", {1, 1, 1}, {0, 0, -90}, {1, 1, 1}},
    {"turned 30 degrees", {1, 1, 1}, {0, 0, 30}, {1, 1, 1}},
    {"mirrored by scale", {1, 1, 1}, {0, 0, 0}, {-1, 1, 1}},
    {"flipped upside down by scale", {1, 1, 1}, {0, 0, 0}, {1, -1, 1}},
    {"turned half round about y", {1, 1, 1}, {0, 180, 0}, {1, 1, 1}},
    {"mirrored and turned", {1, 1, 1}, {0, 0, 60}, {-1, 1, 1}},
    {"skewed: turned inside a stretched parent", {2, 1, 1}, {0, 0, 45}, {1, 1, 1}},
};
// Quadrant colours of the test picture: top-left red, top-right blue, bottom-left green,
// bottom-right white.
const uint8_t kQuadrant[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
}  // namespace

TEST_F(UiScene, PicturesKeepTheirOrientationUnderAnyNodeTransform) {
    engine::Image pic(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* q = kQuadrant[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
            uint8_t* p = pic.pixel(x, y);
            p[0] = q[0], p[1] = q[1], p[2] = q[2], p[3] = 255;
        }
    auto tex = texture(pic);
    Node& canvas = makeCanvas();
    auto& holder = rect(canvas, "Holder", {400, 400});
    auto& rt = rect(holder.node(), "Picture", {240, 240});
    rt.node().addComponent<Image>().setTexture(tex);
    for (const auto& c : kTransforms) {
        SCOPED_TRACE(c.name);
        holder.node().setLocalScale(c.parentScale);
        rt.node().setLocalEulerAngles(c.euler);
        rt.node().setLocalScale(c.scale);
        auto f = frame();
        // The middle of each quadrant, taken to the screen through the node's own mapping,
        // shows that quadrant's colour.
        const Vec2 local[4] = {{-60, 60}, {60, 60}, {-60, -60}, {60, -60}};
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            Vec2 s = rt.localToScreen(local[q]);
            const uint8_t* p = px(f, int(s.x), int(s.y));
            EXPECT_NEAR(p[0], kQuadrant[q][0], 40);
            EXPECT_NEAR(p[1], kQuadrant[q][1], 40);
            EXPECT_NEAR(p[2], kQuadrant[q][2], 40);
        }
    }
}

TEST_F(UiScene, TrianglesAreMappedAndFaded) {
    Node& canvas = makeCanvas();
    auto& rt = rect(canvas, "Any", {10, 10});
    engine::DrawContext ctx(engine().backend());
    ctx.setMatrix(rt.screenMatrix());
    ctx.setAlpha(0.5f);
    // A triangle in canvas units: the lower-left half of a 200x200 square at the centre.
    engine::Vertex v[3] = {{{-100, -100}, Color::white(), {}}, {{-100, 100}, Color::white(), {}},
                           {{100, -100}, Color::white(), {}}};
    const int idx[3] = {0, 1, 2};
    engine().backend().beginFrame(Color::black());
    ctx.drawTriangles(nullptr, v, 3, idx, 3);
    engine().backend().endFrame();
    engine::Image f;
    ASSERT_TRUE(engine().backend().readPixels(f));
    EXPECT_NEAR(px(f, 230, 520)[0], 128, 3);  // inside, lower left, half alpha
    EXPECT_EQ(px(f, 310, 440)[0], 0);         // upper right half is empty
    EXPECT_NEAR(countLit(f, 0, 0, 540, 960, 0, 60), 100 * 100 / 2, 150);
    EXPECT_EQ(ctx.submitted(), 1);
}

}  // namespace uitest
