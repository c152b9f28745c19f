/*
 * Checks sprite drawing through the pixels of a finished frame and, for the paint order, through
 * the draw list that the last step left behind. The tests build nodes in front of the black main
 * camera made in SetUp, step a frame and sample the screen. World (0, 0) lands on pixel (270, 480)
 * and y points up, so one unit up is 96 px less in screen y.
 */
#include "engine/scene/SpriteRenderer.h"

#include "engine/scene/Camera.h"
#include "engine/ui/UiRenderer.h"
#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::Camera;
using engine::SpriteRenderer;

class SpriteScene : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        Node& c = engine().createNode("Camera");
        c.setTag("MainCamera");
        camera_ = &c.addComponent<Camera>();   // 5 units half height: 96 px a unit
        camera_->setBackgroundColor(Color::black());
    }
    // The picture is white, so the tint alone decides the colour on screen. At scale 1 the sprite
    // covers 96 x 96 screen pixels.
    SpriteRenderer& sprite(Node& parent, const std::string& name, Vec3 pos, Color tint, int order = 0) {
        Node& n = parent.createChild(name);
        n.setLocalPosition(pos);
        auto& sr = n.addComponent<SpriteRenderer>();
        engine::Sprite s;
        s.texture = texture(solid(100, 100, 255, 255, 255));  // 1 unit at 100 px a unit
        sr.setSprite(s);
        sr.setColor(tint);
        sr.setSortingOrder(order);
        return sr;
    }
    Camera* camera_ = nullptr;
};

TEST_F(SpriteScene, SpriteIsDrawnAtItsWorldPlaceAndSize) {
    Node& root = engine().createNode("World");
    auto& sr = sprite(root, "S", {1, 1, 0}, {1, 0, 0, 1});
    sr.node().setLocalScale({2, 1, 1});
    auto f = frame();
    // Centre at screen (270 + 96, 480 - 96); 192 x 96 px.
    EXPECT_EQ(countLit(f, 0, 0, 540, 960), 192 * 96);
    // The sprite spans x 270 to 462. 366 - 95 = 271 is just inside the left edge, and 366 + 97 =
    // 463 is just outside the right one.
    EXPECT_EQ(px(f, 366 - 95, 384)[0], 255);
    EXPECT_EQ(px(f, 366 + 97, 384)[0], 0);
    {
        engine::Rect b = sr.worldBounds();
        // The rect starts at its low edge: centre 1 minus half the width of 2 gives 0.
        EXPECT_NEAR(b.x, 0, 1e-4);
        EXPECT_NEAR(b.w, 2, 1e-4);
        EXPECT_NEAR(b.h, 1, 1e-4);
    }
}

TEST_F(SpriteScene, OrderIsSortingOrderThenDepthThenTreeOrder) {
    Node& root = engine().createNode("World");
    struct Case {
        const char* name;
        Vec3 pos;
        int order;
    };
    // Expected paint order: B (order -1), D (z 5, farther), A, C (same order and z: tree order), E (order 2).
    const Case cases[] = {
        {"A", {0, 0, 0}, 0}, {"B", {0, 0, 0}, -1}, {"C", {0, 0, 0}, 0}, {"D", {0, 0, 5}, 0}, {"E", {0, 0, -5}, 2},
    };
    for (auto& c : cases) sprite(root, c.name, c.pos, Color::white(), c.order);
    engine().stepFrames(1);
    std::string order;
    // Items without a world renderer are skipped, so the string holds one letter per sprite in
    // paint order.
    for (auto& item : engine().uiRenderer().lastDrawList().items())
        if (item.world) order += item.world->node().name();
    EXPECT_EQ(order, "BDACE");

    // Pixels agree: the top one's colour wins.
    root.find("E")->getComponent<SpriteRenderer>()->setColor({0, 1, 0, 1});
    EXPECT_EQ(px(frame(), 270, 480)[1], 255);
    // With E hidden, C is on top: it ties with A on order and depth but comes later in the tree,
    // and D is farther away.
    root.find("E")->setActive(false);
    root.find("C")->getComponent<SpriteRenderer>()->setColor({0, 0, 1, 1});
    EXPECT_EQ(px(frame(), 270, 480)[2], 255);
}

TEST_F(SpriteScene, FlipMirrorsTheTexture) {
    engine::Image pic = solid(100, 100, 255, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x) pic.pixel(x, y)[0] = 0, pic.pixel(x, y)[2] = 255;
    Node& root = engine().createNode("World");
    auto& sr = sprite(root, "S", {0, 0, 0}, Color::white());
    engine::Sprite s = sr.sprite();
    s.texture = texture(pic);
    sr.setSprite(s);
    auto f = frame();
    // 30 px left of the centre lies in the red half until the flip brings the blue half there.
    EXPECT_EQ(px(f, 270 - 30, 480)[0], 255);
    sr.setFlipX(true);
    f = frame();
    EXPECT_EQ(px(f, 270 - 30, 480)[2], 255);
}

TEST_F(SpriteScene, LaterCameraWithSolidClearPaintsOverEarlierOnes) {
    Node& root = engine().createNode("World");
    sprite(root, "S", {0, 0, 0}, {1, 0, 0, 1});
    Node& overlay = engine().createNode("Overlay");
    auto& cam2 = overlay.addComponent<Camera>();
    cam2.setDepth(10);
    cam2.setBackgroundColor({0, 0, 1, 1});
    // Both cameras draw the sprite; the second one clears to blue first, then draws it again.
    auto f = frame();
    EXPECT_EQ(px(f, 10, 10)[2], 255);
    EXPECT_EQ(px(f, 270, 480)[0], 255);
    // Without a colour clear the corner keeps the black of the first camera.
    cam2.setClearFlags(engine::CameraClear::DepthOnly);
    EXPECT_EQ(px(frame(), 10, 10)[2], 0);
}

}  // namespace uitest
