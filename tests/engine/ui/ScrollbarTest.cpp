/*
 * Checks how a scrollbar turns its value and size into handle anchors, and pointer input back into
 * a value. The fixture puts the handle in a sliding area stretched over the bar and records each
 * reported value. Tests set values directly or press and drag at canvas positions worked out from
 * the handle's length.
 */
#include "engine/ui/Scrollbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/RectTransform.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::Vec2;
using engine::ui::RectTransform;
using engine::ui::Scrollbar;
using engine::ui::ScrollbarDirection;
using pointertest::screenAt;

namespace {

// A 600 x 40 bar at the canvas centre (x from -300 to 300) with a handle a quarter long.
class Bar : public pointertest::PointerScene {
protected:
    void SetUp() override {
        PointerScene::SetUp();
        Node& n = rectNode("Scrollbar", {0, 0}, {600, 40});
        Node& area = rectNode("Sliding Area", {}, {}, &n, false);
        area.getComponent<RectTransform>()->stretchToParent();
        handle = &rectNode("Handle", {}, {0, 0}, &area);
        bar = &n.addComponent<Scrollbar>();
        bar->setHandleRect(handle);
        bar->setSize(0.25f);
        // The listener is attached after the size is set, so `values` holds only what the test
        // body causes.
        bar->onValueChanged.add([this](float v) { values.push_back(v); });
        frame();
    }
    RectTransform& handleRect() { return *handle->getComponent<RectTransform>(); }

    Node* handle = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<float> values;
};

// Along the bar the handle starts at value * (1 - size) and is `size` long: value 0.5 with size
// 0.25 gives 0.375 to 0.625. The reversed directions mirror this, and across the bar the handle
// fills 0 to 1.
TEST_F(Bar, HandleSpansItsSizeAtItsValue) {
    struct Case {
        ScrollbarDirection dir;
        float value;
        Vec2 anchorMin, anchorMax;
    };
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, 0, {0, 0}, {0.25f, 1}},
        {ScrollbarDirection::LeftToRight, 1, {0.75f, 0}, {1, 1}},
        {ScrollbarDirection::LeftToRight, 0.5f, {0.375f, 0}, {0.625f, 1}},
        {ScrollbarDirection::RightToLeft, 0, {0.75f, 0}, {1, 1}},
        {ScrollbarDirection::BottomToTop, 1, {0, 0.75f}, {1, 1}},
        {ScrollbarDirection::TopToBottom, 1, {0, 0}, {1, 0.25f}},
    };
    for (const Case& c : cases) {
        // Doubling the value keeps 0.5 apart from 0 in an integer trace.
        SCOPED_TRACE(int(c.dir) * 10 + int(c.value * 2));
        bar->setDirection(c.dir);
        bar->setValue(c.value);
        EXPECT_EQ(handleRect().anchorMin(), c.anchorMin);
        EXPECT_EQ(handleRect().anchorMax(), c.anchorMax);
    }
}

TEST_F(Bar, DraggingTheHandleMovesTheValueWithThePointer) {
    // The handle covers x -300..-150 at value 0; grab it 20 px right of its centre.
    down(screenAt({-205, 0}));
    EXPECT_EQ(bar->value(), 0) << "a press on the handle does not page";
    move(screenAt({-205 + 225, 0}));  // half the 450 px of travel
    EXPECT_NEAR(bar->value(), 0.5f, 1e-4);
    // x 400 is past the bar's end at 300, so the value has to stop at exactly 1.
    move(screenAt({400, 0}));
    EXPECT_EQ(bar->value(), 1);
    up(screenAt({400, 0}));
}

TEST_F(Bar, PressBesideTheHandlePagesTowardsIt) {
    // One page is the handle's own size, 0.25. The second click still lies beyond the handle,
    // which then covers -187.5 to -37.5. At value 0.5 it covers -75 to 75, so a click at -280
    // pages back.
    click(screenAt({200, 0}));
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    click(screenAt({200, 0}));
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    click(screenAt({-280, 0}));
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.25f}));
}

TEST_F(Bar, StepsSnapAndValuesStayInRange) {
    // Five steps give the stops 0, 0.25, 0.5, 0.75 and 1, and 0.3 snaps to the nearest.
    bar->setNumberOfSteps(5);
    bar->setValue(0.3f);
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    bar->setValue(7);
    EXPECT_EQ(bar->value(), 1);
    bar->setSize(2);
    EXPECT_EQ(bar->size(), 1);
}

TEST_F(Bar, CloneDrivesItsOwnHandle) {
    auto copy = bar->node().clone();
    auto* cb = copy->getComponent<Scrollbar>();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->handleRect(), copy->find("Sliding Area/Handle"));
    EXPECT_FLOAT_EQ(cb->size(), 0.25f);
    cb->setValue(1);
    // The source handle still starts at 0, so the copy moved its own.
    EXPECT_EQ(handleRect().anchorMin().x, 0);
}

}  // namespace
