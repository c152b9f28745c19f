/*
 * Checks how canvas groups nested on a chain of nodes combine. The alpha test builds one chain of
 * two groups and an image, then reruns it over a table of settings, comparing the computed alpha
 * first and the rendered pixel second. The interaction test reads no pixels: it flips switches on
 * the groups and asks for the combined answer at a node.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/ui/Image.h"
#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::CanvasGroup;
using engine::ui::Image;

namespace {
struct AlphaCase {
    const char* name;
    float outer, inner;
    bool innerIgnoresParent;
    float colorAlpha;
    float expected;
};
const AlphaCase kAlpha[] = {
    {"single group", 0.5f, 1.f, false, 1.f, 0.5f},
    {"nested groups multiply", 0.5f, 0.5f, false, 1.f, 0.25f},
    {"inner ignores the outer", 0.1f, 0.5f, true, 1.f, 0.5f},
    {"colour alpha multiplies too", 0.5f, 1.f, false, 0.5f, 0.25f},
    {"invisible group", 0.f, 1.f, false, 1.f, 0.f},
};
}  // namespace

TEST_F(UiScene, GroupAlphaReachesThePixels) {
    Node& canvas = makeCanvas();
    auto& outer = rect(canvas, "Outer", {400, 400});
    auto& og = outer.node().addComponent<CanvasGroup>();
    auto& inner = rect(outer.node(), "Inner", {400, 400});
    auto& ig = inner.node().addComponent<CanvasGroup>();
    auto& leaf = rect(inner.node(), "Leaf", {200, 200});
    auto& img = leaf.node().addComponent<Image>();
    for (const auto& c : kAlpha) {
        SCOPED_TRACE(c.name);
        og.setAlpha(c.outer);
        ig.setAlpha(c.inner);
        // The same components serve every case, so each setting is written every time; a flag left
        // over from the ignoring case would spoil the rows after it.
        ig.setIgnoreParentGroups(c.innerIgnoresParent);
        img.setColor({1, 1, 1, c.colorAlpha});
        EXPECT_NEAR(img.effectiveAlpha(), c.expected, 1e-5);
        auto f = frame();
        // White at the given alpha reads as 255 times that alpha, so 0.25 should give about 64.
        EXPECT_NEAR(px(f, 270, 480)[0], 255 * c.expected, 3);
    }
}

TEST_F(UiHeadless, InteractionSwitchesCombineDownTheChain) {
    Node& canvas = makeCanvas();
    auto& outer = rect(canvas, "Outer", {400, 400});
    auto& og = outer.node().addComponent<CanvasGroup>();
    auto& inner = rect(outer.node(), "Inner", {400, 400});
    auto& ig = inner.node().addComponent<CanvasGroup>();
    // This node carries the inner group itself, so the query has to count a group on the node it
    // starts from.
    Node& leaf = inner.node();

    og.setInteractable(false);
    EXPECT_FALSE(CanvasGroup::interactableOf(leaf));
    ig.setIgnoreParentGroups(true);
    EXPECT_TRUE(CanvasGroup::interactableOf(leaf));
    ig.setIgnoreParentGroups(false);
    og.setEnabled(false);  // a disabled group has no say
    EXPECT_TRUE(CanvasGroup::interactableOf(leaf));
    og.setEnabled(true);
    og.setBlocksRaycasts(false);
    EXPECT_FALSE(CanvasGroup::blocksRaycastsOf(leaf));
    // The canvas sits above the group, and a switch acts downwards, not upwards.
    EXPECT_TRUE(CanvasGroup::blocksRaycastsOf(canvas));
    og.setAlpha(2.f);
    EXPECT_FLOAT_EQ(og.alpha(), 1.f);
}

}  // namespace uitest
