#include "engine/ui/Canvas.h"

#include "engine/scene/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRenderer.h"
#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::Canvas;
using engine::ui::Image;

namespace {
struct ScaleCase {
    int w, h;
    float scale;
    Vec2 canvasTopLeftOnScreen;   // where canvas (-540, 960) lands
};
const ScaleCase kScale[] = {
    {1080, 1920, 1.f, {0, 0}},
    {540, 960, 0.5f, {0, 0}},
    {720, 1280, 2.f / 3.f, {0, 0}},
    {1080, 2400, 1.f, {0, 240}},     // taller: letterboxed top and bottom
    {1440, 1920, 1.f, {180, 0}},     // wider: pillarboxed left and right
    {500, 1000, 500.f / 1080.f, {0, 1000 / 2.f - 960 * 500.f / 1080.f}},
};
}  // namespace

TEST(CanvasScale, DesignResolutionFitsTheOutputUniformly) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    for (const auto& c : kScale) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::EngineConfig cfg;
        cfg.dataDir = dir.str();
        cfg.surfaceWidth = c.w;
        cfg.surfaceHeight = c.h;
        engine::Engine e(cfg);
        Node& n = e.createNode("Canvas");
        auto& canvas = n.addComponent<Canvas>();
        auto& rt = *n.getComponent<engine::ui::RectTransform>();
        EXPECT_FLOAT_EQ(rt.size().x, 1080);
        EXPECT_FLOAT_EQ(rt.size().y, 1920);
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5);
        Vec2 tl = canvas.canvasToScreen().apply({-540, 960});
        EXPECT_NEAR(tl.x, c.canvasTopLeftOnScreen.x, 1e-3);
        EXPECT_NEAR(tl.y, c.canvasTopLeftOnScreen.y, 1e-3);
        Vec2 back = canvas.screenToCanvas({float(c.w) / 2, float(c.h) / 2});
        EXPECT_NEAR(back.x, 0, 1e-3);
        EXPECT_NEAR(back.y, 0, 1e-3);
    }
}

TEST_F(UiScene, HigherSortingOrderDrawsOverRegardlessOfTreeOrder) {
    // Tree order: Low root (order 2) holds a nested override canvas at order 5; High root
    // (order 3) comes later. Paint order must be: Low (2), High (3), nested (5).
    Node& low = makeCanvas("Low", 2);
    auto& lowPanel = rect(low, "Blue", {400, 400});
    lowPanel.node().addComponent<Image>().setColor({0, 0, 1, 1});
    auto& nestedRt = rect(lowPanel.node(), "Nested", {200, 200});
    auto& nested = nestedRt.node().addComponent<Canvas>();
    nested.setOverrideSorting(true);
    nested.setSortingOrder(5);
    nestedRt.node().addComponent<Image>().setColor({1, 0, 0, 1});

    Node& high = makeCanvas("High", 3);
    auto& green = rect(high, "Green", {300, 300});
    green.node().addComponent<Image>().setColor({0, 1, 0, 1});

    auto img = frame();
    const uint8_t* centre = px(img, 270, 480);
    EXPECT_EQ(centre[0], 255);  // nested red on top of everything
    EXPECT_EQ(centre[1], 0);
    const uint8_t* ring = px(img, 270 + 60, 480);  // canvas x 120: inside green, outside red
    EXPECT_EQ(ring[1], 255);
    EXPECT_EQ(ring[2], 0);
    const uint8_t* outer = px(img, 270 + 90, 480);  // canvas x 180: only blue
    EXPECT_EQ(outer[2], 255);

    // Hit testing agrees with the paint order: topmost first.
    std::vector<const engine::RaycastEntry*> hits;
    engine().uiRenderer().raycast({270, 480}, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]->node, &nestedRt.node());
    EXPECT_EQ(hits[1]->node, &green.node());
    EXPECT_EQ(hits[2]->node, &lowPanel.node());

    // Without override the nested canvas is part of its parent's layer.
    nested.setOverrideSorting(false);
    img = frame();
    EXPECT_EQ(px(img, 270, 480)[1], 255);
}

TEST_F(UiScene, EqualSortingOrderFollowsTreeOrder) {
    Node& first = makeCanvas("First", 0);
    rect(first, "Red", {200, 200}).node().addComponent<Image>().setColor({1, 0, 0, 1});
    Node& second = makeCanvas("Second", 0);
    rect(second, "Green", {200, 200}).node().addComponent<Image>().setColor({0, 1, 0, 1});
    EXPECT_EQ(px(frame(), 270, 480)[1], 255);
    second.setAsFirstSibling();
    EXPECT_EQ(px(frame(), 270, 480)[0], 255);
}

TEST_F(UiScene, WorldSpaceCanvasIsSeenThroughTheMainCamera) {
    Node& camNode = engine().createNode("Camera");
    camNode.setTag("MainCamera");
    auto& cam = camNode.addComponent<engine::Camera>();
    cam.setBackgroundColor(Color::black());
    camNode.setLocalPosition({2, 0, 0});
    Node& n = makeCanvas("World");
    n.getComponent<Canvas>()->setRenderMode(engine::ui::RenderMode::WorldSpace);
    n.setLocalScale({0.01f, 0.01f, 1});   // 100 canvas units per world unit
    auto& box = rect(n, "Box", {100, 100});
    box.node().addComponent<Image>().setColor({1, 1, 1, 1});
    // 960 px / 10 units = 96 px a unit; the box (1 unit) sits 2 units left of the view centre.
    auto img = frame();
    EXPECT_EQ(px(img, 270 - 192, 480)[0], 255);
    EXPECT_EQ(px(img, 270 - 192 + 60, 480)[0], 0);
    EXPECT_NEAR(n.getComponent<Canvas>()->scaleFactor(), 0.96f, 1e-4);
}

}  // namespace uitest
