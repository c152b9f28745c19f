/*
 * Checks a camera without a window: conversions between world, screen and viewport, the choice of
 * the main camera, and the listing by depth. The orthographic size is half the view's height, and
 * the expected pixels follow from a screen of 540 by 960.
 */
#include "engine/scene/Camera.h"

#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::Camera;

TEST_F(UiHeadless, CameraMapsWorldAndScreenBothWays) {
    Node& n = engine().createNode("Camera");
    n.setLocalPosition({3, -2, -10});
    auto& cam = n.addComponent<Camera>();
    cam.setOrthographicSize(4);  // 8 units over 960 px: 120 px a unit
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), 120);
    // 540 px at 120 px a unit is 4.5 units.
    EXPECT_NEAR(cam.viewSize().x, 4.5f, 1e-5);

    Vec2 centre = cam.worldToScreen({3, -2, 0});
    EXPECT_NEAR(centre.x, 270, 1e-3);
    EXPECT_NEAR(centre.y, 480, 1e-3);
    // One unit up moves the point 120 px towards the top: 480 - 120 = 360.
    Vec2 up = cam.worldToScreen({3, -1, 0});
    EXPECT_NEAR(up.y, 360, 1e-3) << "world y up is screen y down";

    const Vec3 points[] = {{0, 0, 0}, {3.5f, 1.25f, 0}, {-7, 12, 0}, {0.001f, -0.002f, 0}};
    // Only x and y are compared, as a screen point carries no depth.
    for (Vec3 p : points) {
        Vec3 back = cam.screenToWorld(cam.worldToScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-4);
        EXPECT_NEAR(back.y, p.y, 1e-4);
        Vec3 viaViewport = cam.viewportToWorld(cam.worldToViewport(p));
        EXPECT_NEAR(viaViewport.x, p.x, 1e-4);
        EXPECT_NEAR(viaViewport.y, p.y, 1e-4);
    }
    // Viewport (0, 0) is the bottom left corner, half a view from the camera: 3 - 2.25 = 0.75 and
    // -2 - 4 = -6.
    Vec3 lowerLeft = cam.viewportToWorld({0, 0});
    EXPECT_NEAR(lowerLeft.x, 3 - 2.25f, 1e-4);
    EXPECT_NEAR(lowerLeft.y, -2 - 4, 1e-4);
    EXPECT_FLOAT_EQ(lowerLeft.z, -10);
}

TEST_F(UiHeadless, MainCameraPrefersTheTagThenTheFirstActive) {
    EXPECT_EQ(Camera::main(engine()), nullptr);
    Node& a = engine().createNode("A");
    auto& ca = a.addComponent<Camera>();
    Node& b = engine().createNode("B");
    auto& cb = b.addComponent<Camera>();
    EXPECT_EQ(Camera::main(engine()), &ca);
    b.setTag("MainCamera");
    EXPECT_EQ(Camera::main(engine()), &cb);
    // An inactive node loses its claim despite the tag, and a disabled component does too.
    b.setActive(false);
    EXPECT_EQ(Camera::main(engine()), &ca);
    ca.setEnabled(false);
    EXPECT_EQ(Camera::main(engine()), nullptr);
}

TEST_F(UiHeadless, CamerasAreListedByDepth) {
    Node& a = engine().createNode("A");
    auto& ca = a.addComponent<Camera>();
    ca.setDepth(5);
    Node& b = engine().createNode("B");
    auto& cb = b.addComponent<Camera>();
    // Created second but with the lower depth, so creation order would fail here.
    cb.setDepth(-3);
    const auto& all = Camera::all(engine());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &cb);
    EXPECT_EQ(all[1], &ca);
}

}  // namespace uitest
