/*
 * Checks the layout arithmetic of rects through sizes, corners and screen positions, without
 * looking at pixels. A rect's size comes from the part of its parent between the anchors plus its
 * own size delta, and its place from the anchors, pivot and anchored position. Tests set these on
 * a parent and child, then read the corners back in canvas or screen space. Corner 0 is the lower
 * left and corner 2 the upper right.
 */
#include "engine/ui/RectTransform.h"

#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::RectTransform;

namespace {
struct LayoutCase {
    const char* name;
    Vec2 parentPivot;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    Vec2 size;         // expected
    Vec2 lowerLeft;    // expected, canvas space (parent 400x200 at the canvas centre)
};

// In the last row the anchors span half of the 400 wide parent, so the width is 200 + 10 = 210;
// they coincide on y, so the height is just the 40. In the first row the pivot lies at (10, 20),
// and taking off half of 100x50 gives the corner (-40, -5).
const LayoutCase kLayout[] = {
    {"centre anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {100, 50}, {-40, -5}},
    {"lower-left corner", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {0, 0}, {100, 50}, {-200, -100}},
    {"upper-right inset", {0.5f, 0.5f}, {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {100, 50}, {90, 40}},
    {"stretch with margins", {0.5f, 0.5f}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {380, 160}, {-190, -80}},
    {"top bar", {0.5f, 0.5f}, {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {400, 30}, {-200, 70}},
    {"stretch, corner pivot", {0.5f, 0.5f}, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {5, 5}, {400, 200}, {-195, -95}},
    {"parent pivot at its corner", {0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {100, 50}, {150, 75}},
    {"half stretch on x", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0.5f}, {10, 40}, {0, 0}, {210, 40}, {0, -20}},
};
}  // namespace

TEST_F(UiHeadless, RectLayoutFollowsAnchorsPivotAndSize) {
    Node& canvas = makeCanvas();
    for (const auto& c : kLayout) {
        SCOPED_TRACE(c.name);
        auto& parent = rect(canvas, "Parent", {400, 200});
        // The parent's pivot stays at the canvas centre. With pivot (0, 0) the parent spans 0 to
        // 400 on x instead of -200 to 200, which moves the child along.
        parent.setPivot(c.parentPivot);
        auto& child = rect(parent.node(), "Child", c.sizeDelta, c.position);
        // The expected numbers require that changing anchors or pivot leaves the size delta and
        // anchored position as they were passed in.
        child.setAnchors(c.anchorMin, c.anchorMax);
        child.setPivot(c.pivot);
        EXPECT_FLOAT_EQ(child.size().x, c.size.x);
        EXPECT_FLOAT_EQ(child.size().y, c.size.y);
        Vec2 corners[4];
        child.worldCorners(corners);
        EXPECT_NEAR(corners[0].x, c.lowerLeft.x, 1e-3);
        EXPECT_NEAR(corners[0].y, c.lowerLeft.y, 1e-3);
        EXPECT_NEAR(corners[2].x, c.lowerLeft.x + c.size.x, 1e-3);
        EXPECT_NEAR(corners[2].y, c.lowerLeft.y + c.size.y, 1e-3);
        // Each case builds its own parent, so the old one is removed before the next begins.
        parent.node().destroy();
        engine().stepFrames(1);
    }
}

TEST_F(UiHeadless, ChildrenFollowParentResizeMoveAndScale) {
    Node& canvas = makeCanvas();
    auto& parent = rect(canvas, "Parent", {400, 200});
    auto& fill = rect(parent.node(), "Fill", {0, 0});
    fill.stretchToParent();
    auto& corner = rect(parent.node(), "Corner", {20, 20});
    corner.setAnchors({1, 1}, {1, 1});
    corner.setPivot({1, 1});
    Vec2 c[4];
    corner.worldCorners(c);  // fills the caches
    fill.worldCorners(c);

    // A size change alone (no transform change) still moves anchored children.
    parent.setSizeDelta({600, 300});
    corner.worldCorners(c);
    EXPECT_NEAR(c[2].x, 300, 1e-3);
    EXPECT_NEAR(c[2].y, 150, 1e-3);

    parent.setAnchoredPosition({100, 0});
    parent.node().setLocalScale({2, 2, 1});
    fill.worldCorners(c);
    // Scaling by 2 about the centre pivot turns the half width of 300 into 600, measured from the
    // new position at x 100.
    EXPECT_NEAR(c[0].x, 100 - 600, 1e-3);
    EXPECT_NEAR(c[2].y, 300, 1e-3);
    corner.worldCorners(c);
    EXPECT_NEAR(c[2].x, 100 + 600, 1e-3);  // upper-right corner stays pinned to the parent's
    EXPECT_NEAR(c[2].y, 300, 1e-3);
    EXPECT_NEAR(c[0].x, 700 - 40, 1e-3);   // and is scaled with it
}

TEST_F(UiHeadless, SetSizeAndOffsetsOnStretchedAxes) {
    Node& canvas = makeCanvas();
    auto& parent = rect(canvas, "Parent", {400, 200});
    auto& bar = rect(parent.node(), "Bar", {0, 0});
    bar.setAnchors({0, 0.5f}, {1, 0.5f});   // stretches on x only
    // The size asked for is the final one, so on the stretched axis the delta is 300 - 400 = -100.
    // On y the anchors coincide and the delta is the height itself.
    bar.setSize({300, 40});
    EXPECT_FLOAT_EQ(bar.sizeDelta().x, -100);
    EXPECT_FLOAT_EQ(bar.sizeDelta().y, 40);
    EXPECT_FLOAT_EQ(bar.size().x, 300);

    bar.setAnchors({0, 0}, {1, 1});
    // The first offset runs from the parent's lower-left corner and the second from its
    // upper-right, which is why an inset there is negative.
    bar.setOffsets({10, 20}, {-30, -40});
    EXPECT_FLOAT_EQ(bar.size().x, 400 - 10 - 30);
    EXPECT_FLOAT_EQ(bar.size().y, 200 - 20 - 40);
    EXPECT_NEAR(bar.offsetMin().x, 10, 1e-4);
    EXPECT_NEAR(bar.offsetMin().y, 20, 1e-4);
    EXPECT_NEAR(bar.offsetMax().x, -30, 1e-4);
    EXPECT_NEAR(bar.offsetMax().y, -40, 1e-4);
}

TEST_F(UiHeadless, ScreenMappingAndHitTestUseTheCanvasScale) {
    // 540x960 output: half the design size, canvas centre at the screen centre, y flipped.
    Node& canvas = makeCanvas();
    auto& r = rect(canvas, "Box", {200, 100}, {100, 200});
    Vec2 s[4];
    r.screenCorners(s);
    EXPECT_NEAR(s[0].x, 270 + 0.5f * 0, 1e-3);          // lower-left: canvas (0, 150)
    EXPECT_NEAR(s[0].y, 480 - 0.5f * 150, 1e-3);
    EXPECT_NEAR(s[2].x, 270 + 0.5f * 200, 1e-3);        // upper-right: canvas (200, 250)
    EXPECT_NEAR(s[2].y, 480 - 0.5f * 250, 1e-3);
    // On screen the box covers x 270 to 370 and y 355 to 405. The two points after this one miss
    // it to the left and below.
    EXPECT_TRUE(r.containsScreenPoint({320, 380}));
    EXPECT_FALSE(r.containsScreenPoint({260, 380}));
    EXPECT_FALSE(r.containsScreenPoint({320, 420}));
    // This is the upper-right corner on screen. Local coordinates count from the centre pivot with
    // y up, so it becomes half the size, (100, 50).
    Vec2 local = r.screenToLocal({370, 355});
    EXPECT_NEAR(local.x, 100, 1e-3);
    EXPECT_NEAR(local.y, 50, 1e-3);
}

TEST_F(UiHeadless, PlainNodeInTheChainIsAPointAtItsParentPivot) {
    Node& canvas = makeCanvas();
    auto& panel = rect(canvas, "Panel", {400, 200});
    Node& holder = panel.node().createChild("Holder");  // no RectTransform
    holder.setLocalPosition({50, 0, 0});
    auto& leaf = rect(holder, "Leaf", {10, 10});
    leaf.setAnchors({0, 0}, {0, 0});  // no parent rect to anchor to: the holder's point
    Vec2 c[4];
    leaf.worldCorners(c);
    // The leaf is centred on the holder's point at x 50, so its left edge is at 45. Anchoring to
    // the panel instead would put it near x -200.
    EXPECT_NEAR(c[0].x, 45, 1e-3);
    EXPECT_NEAR(c[0].y, -5, 1e-3);
}

}  // namespace uitest
