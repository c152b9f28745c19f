/*
 * Checks what the UI renderer paints and what it reports as hit for small node trees. The headless
 * tests read the raycast list after a stepped frame, while the drawing tests read pixels back from
 * the 540x960 surface. Canvas units shrink to half their size in pixels and the canvas centre lies
 * at pixel (270, 480), which is where the expected numbers come from. A change to the tree is
 * followed by another frame before it is checked, because the list and the picture describe the
 * last frame.
 */
#include "engine/ui/UiRenderer.h"

#include <filesystem>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::RaycastEntry;
using engine::ui::CanvasGroup;
using engine::ui::Image;
using engine::ui::RectMask;

namespace {
// Reduces the entries to node names, so that content and order of a list are compared in one
// expectation.
std::vector<std::string> names(const std::vector<RaycastEntry>& list) {
    std::vector<std::string> out;
    for (auto& e : list) out.push_back(e.node->name());
    return out;
}
}  // namespace

TEST_F(UiHeadless, RaycastListHoldsLiveTargetsInPaintOrderWithoutDrawing) {
    // Guards the premise of the test: the list must be filled by a backend that draws nothing.
    ASSERT_FALSE(engine().backend().draws());
    Node& canvas = makeCanvas();
    auto& back = rect(canvas, "Back", {400, 400});
    back.node().addComponent<Image>();
    auto& front = rect(back.node(), "Front", {100, 100}, {50, 0});
    front.node().addComponent<Image>();
    // The children from here to Inside are missing from the list for different reasons: Deco is no
    // raycast target, Hidden is inactive, Off has a disabled image, PassThrough has no image, and
    // Inside sits under a group that lets rays through.
    rect(back.node(), "Deco", {100, 100}).node().addComponent<Image>().setRaycastTarget(false);
    auto& hidden = rect(back.node(), "Hidden", {100, 100});
    hidden.node().addComponent<Image>();
    hidden.node().setActive(false);
    auto& off = rect(back.node(), "Off", {100, 100});
    off.node().addComponent<Image>().setEnabled(false);
    auto& passThrough = rect(back.node(), "PassThrough", {100, 100});
    passThrough.node().addComponent<CanvasGroup>().setBlocksRaycasts(false);
    rect(passThrough.node(), "Inside", {50, 50}).node().addComponent<Image>();
    // Not interactable is not the same as not blocking: Locked stays in the list and only its
    // interactable flag turns false.
    auto& locked = rect(back.node(), "Locked", {100, 100});
    locked.node().addComponent<CanvasGroup>().setInteractable(false);
    locked.node().addComponent<Image>();
    // A fully transparent image is still a target, so alpha does not decide who is in the list.
    rect(back.node(), "Invisible", {10, 10}).node().addComponent<Image>().setColor({0, 0, 0, 0});
    engine().stepFrames(1);

    auto& r = engine().uiRenderer();
    const auto& list = r.raycastList();
    EXPECT_EQ(names(list), (std::vector<std::string>{"Back", "Front", "Locked", "Invisible"}));
    EXPECT_TRUE(list[1].interactable);
    EXPECT_FALSE(list[2].interactable);
    // Front: 100x100 units centred at canvas (50, 0) -> screen x 270..320, y 455..505.
    EXPECT_NEAR(list[1].quad[0].x, 270, 1e-3);
    // Corners 0 and 2 lie opposite each other, at (270, 505) and (320, 455), so checking these two
    // fixes both extents of the rect.
    EXPECT_NEAR(list[1].quad[0].y, 505, 1e-3);
    EXPECT_NEAR(list[1].quad[2].x, 320, 1e-3);
    EXPECT_NEAR(list[1].quad[2].y, 455, 1e-3);

    std::vector<const RaycastEntry*> hits;
    r.raycast({300, 480}, hits);
    // The point (300, 480) lies in Front (x 270..320) and in Back (x 170..370), but right of
    // Locked, which ends at 295. Hits run from the topmost down, the reverse of the paint order in
    // the list.
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(hits[0]->node, &front.node());
    r.raycast({5, 5}, hits);
    // The vector still held the hits of the previous call, so an empty result also shows that
    // raycast replaces the contents and does not append.
    EXPECT_TRUE(hits.empty());

    // Changes show up in the next frame's list.
    front.node().setActive(false);
    engine().stepFrames(1);
    EXPECT_EQ(names(r.raycastList()), (std::vector<std::string>{"Back", "Locked", "Invisible"}));
}

TEST_F(UiHeadless, RaycastListDropsDestroyedGraphics) {
    Node& canvas = makeCanvas();
    auto& a = rect(canvas, "A", {100, 100});
    a.node().addComponent<Image>();
    engine().stepFrames(1);
    ASSERT_EQ(engine().uiRenderer().raycastList().size(), 1u);
    a.node().destroy();
    // List entries point at nodes, so the entry of a destroyed node must be gone once the next
    // frame has run.
    engine().stepFrames(1);
    EXPECT_TRUE(engine().uiRenderer().raycastList().empty());
}

TEST_F(UiScene, RectMaskClipsDrawingAndHits) {
    Node& canvas = makeCanvas();
    auto& viewport = rect(canvas, "Viewport", {200, 200});
    viewport.node().addComponent<RectMask>();
    auto& content = rect(viewport.node(), "Content", {600, 100});
    content.node().addComponent<Image>().setColor({1, 0, 0, 1});
    auto f = frame();
    // Viewport is 100x100 px at x 220..320; content is 300x50 px but only its middle shows.
    EXPECT_EQ(countLit(f, 0, 0, 540, 960), 100 * 50);
    // x = 230 is inside the viewport. x = 330 is past its right edge at 320, although the
    // unclipped content would span 120..420.
    EXPECT_EQ(px(f, 230, 480)[0], 255);
    EXPECT_EQ(px(f, 330, 480)[0], 0);

    std::vector<const RaycastEntry*> hits;
    engine().uiRenderer().raycast({230, 480}, hits);
    // The viewport node has a mask but no image, so the content is the one hit.
    EXPECT_EQ(hits.size(), 1u);
    engine().uiRenderer().raycast({330, 480}, hits);
    EXPECT_TRUE(hits.empty()) << "clipped part of the content is not hit";

    viewport.node().getComponent<RectMask>()->setEnabled(false);
    EXPECT_EQ(countLit(frame(), 0, 0, 540, 960), 300 * 50);
}

TEST_F(UiScene, ChildrenDrawAfterParentsAndInactiveBranchesAreSkipped) {
    Node& canvas = makeCanvas();
    auto& parent = rect(canvas, "Parent", {200, 200});
    parent.node().addComponent<Image>().setColor({1, 0, 0, 1});
    auto& child = rect(parent.node(), "Child", {100, 100});
    child.node().addComponent<Image>().setColor({0, 1, 0, 1});
    auto& sibling = rect(canvas, "Sibling", {50, 50});
    sibling.node().addComponent<Image>().setColor({0, 0, 1, 1});
    auto f = frame();
    // Three probes walk outwards through the overlap: the centre shows Sibling (12.5 px to each
    // side), 20 px to the right shows Child (25 px), and 40 px to the right shows Parent (50 px).
    // Each later painted rect covers the earlier ones.
    EXPECT_EQ(px(f, 270, 480)[2], 255);
    EXPECT_EQ(px(f, 270 + 20, 480)[1], 255);
    EXPECT_EQ(px(f, 270 + 40, 480)[0], 255);

    parent.node().setActive(false);
    f = frame();
    // Child is active itself but vanishes with its parent, so neither red nor green is left.
    // Sibling remains with 50 units, which is 25 px, on each side.
    EXPECT_EQ(countLit(f, 0, 0, 540, 960, 0) + countLit(f, 0, 0, 540, 960, 1), 0);
    EXPECT_EQ(countLit(f, 0, 0, 540, 960, 2), 25 * 25);
}

TEST_F(UiScene, ScreenshotWritesThePictureAsPng) {
    Node& canvas = makeCanvas();
    rect(canvas, "Box", {200, 200}).node().addComponent<Image>().setColor({0, 1, 0, 1});
    std::string path = dataDir_.str() + "/shot.png";
    ASSERT_TRUE(engine().screenshot(path));
    engine::Image back;
    ASSERT_TRUE(engine::loadImageFile(path, back));
    EXPECT_EQ(back.width, 540);
    EXPECT_EQ(back.height, 960);
    EXPECT_EQ(px(back, 270, 480)[1], 255);
    EXPECT_EQ(px(back, 10, 10)[1], 0);
}

TEST_F(UiHeadless, ScreenshotWithoutADrawingBackendFailsLoudly) {
    std::string path = dataDir_.str() + "/none.png";
    EXPECT_FALSE(engine().screenshot(path));
    // A refused screenshot must leave no file behind, and the log has to name the file that was
    // asked for.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log_.contains("none.png"));
}

}  // namespace uitest

namespace uitest {

TEST_F(UiScene, ClonedPanelDrawsAndHitsOnItsOwn) {
    Node& canvas = makeCanvas();
    auto& panel = rect(canvas, "Panel", {200, 200}, {-200, 0});
    panel.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    panel.node().addComponent<Image>().setColor({1, 0, 0, 1});
    auto& inner = rect(panel.node(), "Inner", {0, 0});
    inner.stretchToParent();
    // Insets of 50 on each side of the 200x200 panel leave Inner 100x100 units, or 50x50 px.
    inner.setOffsets({50, 50}, {-50, -50});
    inner.node().addComponent<Image>().setColor({0, 1, 0, 1});

    Node& copy = canvas.addChild(panel.node().clone());
    // Moving the copy to x = 200 puts its centre at pixel 370, while the original at x = -200
    // stays at pixel 170, so the two do not overlap.
    copy.getComponent<engine::ui::RectTransform>()->setAnchoredPosition({200, 0});
    copy.find("Inner")->getComponent<Image>()->setColor({0, 0, 1, 1});
    auto f = frame();
    EXPECT_EQ(px(f, 170, 480)[1], 255);  // original inner stays green
    EXPECT_EQ(px(f, 370, 480)[2], 255);  // the copy's inner is blue
    // 40 px left of the copy's centre is outside Inner (25 px to each side) but inside the panel
    // (50 px), so the panel's own red shows.
    EXPECT_EQ(px(f, 370 - 40, 480)[0], 255);

    std::vector<const RaycastEntry*> hits;
    engine().uiRenderer().raycast({370, 480}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->node, copy.find("Inner"));
    EXPECT_EQ(hits[1]->node, &copy);
}

}  // namespace uitest
