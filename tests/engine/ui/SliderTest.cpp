/*
 * Checks a slider in both directions: pointer positions become values, and values become fill and
 * handle anchors. The fixture builds separate stretched areas for the fill and the handle and
 * records every reported change. Most tests press or drag at a fraction of the 400 unit track and
 * compare the value; others set it from code and look at the rects or the recorded changes.
 */
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::Vec2;
using engine::ui::RectTransform;
using engine::ui::Slider;
using engine::ui::SliderDirection;
using pointertest::screenAt;

namespace {

// A 400 x 40 slider at the canvas centre: track x from -200 to 200.
class SliderDrag : public pointertest::PointerScene {
protected:
    void SetUp() override {
        PointerScene::SetUp();
        Node& n = rectNode("Slider", {0, 0}, {400, 40});
        Node& fillArea = rectNode("Fill Area", {}, {}, &n, false);
        fillArea.getComponent<RectTransform>()->stretchToParent();
        fill = &rectNode("Fill", {}, {}, &fillArea);
        // With no size of its own the fill is exactly as large as its anchors, so the anchors
        // alone show the value.
        fill->getComponent<RectTransform>()->setSizeDelta({0, 0});
        Node& handleArea = rectNode("Handle Slide Area", {}, {}, &n, false);
        handleArea.getComponent<RectTransform>()->stretchToParent();
        handle = &rectNode("Handle", {}, {40, 0}, &handleArea);
        slider = &n.addComponent<Slider>();
        slider->setFillRect(fill);
        slider->setHandleRect(handle);
        slider->onValueChanged.add([this](float v) { changes.push_back(v); });
        frame();
    }
    // Screen point at a fraction of the track.
    static Vec2 at(float t, float y = 0) { return screenAt({-200 + 400 * t, y}); }

    // Borrowed pointers to nodes and a component of the scene, set in SetUp.
    Node* fill = nullptr;
    Node* handle = nullptr;
    Slider* slider = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderDrag, PressJumpsAndDragFollowsFromTheFirstPixel) {
    down(at(0.25f));
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    // 4 of 400 units is 0.01, so the value goes from 0.25 to 0.26.
    move(at(0.25f) + Vec2(4, 0));  // under the usual drag threshold
    EXPECT_FLOAT_EQ(slider->value(), 0.26f);
    move(at(0.75f, 300));  // far off the slider vertically: still dragging
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    move(at(1.5f));
    EXPECT_FLOAT_EQ(slider->value(), 1.f) << "clamped at the end";
    up(at(1.5f));
    // Each movement reports once, and the release at the same point adds nothing.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.26f, 0.75f, 1.f}));
}

TEST_F(SliderDrag, FillAndHandleShowTheValue) {
    slider->setValue(0.3f);
    auto* f = fill->getComponent<RectTransform>();
    auto* h = handle->getComponent<RectTransform>();
    EXPECT_EQ(f->anchorMin(), Vec2(0, 0));
    EXPECT_EQ(f->anchorMax(), Vec2(0.3f, 1));
    EXPECT_EQ(h->anchorMin(), Vec2(0.3f, 0));
    EXPECT_EQ(h->anchorMax(), Vec2(0.3f, 1));

    slider->setDirection(SliderDirection::RightToLeft);
    // Reversed, the fill grows from the right: it starts at 1 - 0.3 = 0.7 and ends at 1, and the
    // handle sits at its left end.
    EXPECT_EQ(f->anchorMin(), Vec2(0.7f, 0));
    EXPECT_EQ(f->anchorMax(), Vec2(1, 1));
    EXPECT_EQ(h->anchorMin().x, 0.7f);

    auto* img = fill->getComponent<engine::ui::Image>();
    img->setType(engine::ui::ImageType::Filled);
    slider->setValue(0.6f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.6f) << "a filled image fills instead of shrinking";
    // The anchors go back to the full area because the fill amount now carries the value.
    // Shrinking the rect as well would apply 0.6 twice.
    EXPECT_EQ(f->anchorMax(), Vec2(1, 1));
}

TEST_F(SliderDrag, DirectionsAndRangesMapThePointer) {
    struct Case {
        const char* what;
        SliderDirection dir;
        float min, max;
        bool whole;
        Vec2 press;
        float expected;
    };
    // Vertical sliders use the 40 unit height: y 10 is (10 + 20) / 40 = 0.75 from the bottom, or
    // 0.25 from the top. The 10 to 20 range gives 10 + 0.5 * 10 = 15, and 3.3 rounds to 3.
    const Case cases[] = {
        {"left to right", SliderDirection::LeftToRight, 0, 1, false, at(0.2f), 0.2f},
        {"right to left", SliderDirection::RightToLeft, 0, 1, false, at(0.2f), 0.8f},
        {"range", SliderDirection::LeftToRight, 10, 20, false, at(0.5f), 15},
        {"whole numbers round", SliderDirection::LeftToRight, 0, 10, true, at(0.33f), 3},
        {"bottom to top uses y", SliderDirection::BottomToTop, 0, 1, false, screenAt({0, 10}), 0.75f},
        {"top to bottom", SliderDirection::TopToBottom, 0, 1, false, screenAt({0, 10}), 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slider->setDirection(c.dir);
        slider->setMinValue(c.min);
        slider->setMaxValue(c.max);
        slider->setWholeNumbers(c.whole);
        click(c.press);
        EXPECT_NEAR(slider->value(), c.expected, 1e-4);
        // The range and rounding go back to their starting values, so a case does not pass its
        // limits on to the next.
        slider->setMinValue(0);
        slider->setMaxValue(1);
        slider->setWholeNumbers(false);
    }
}

TEST_F(SliderDrag, GrabbingTheHandleKeepsTheGrabPoint) {
    slider->setValue(0.5f);
    frame();
    // At value 0.5 the 40 unit handle covers x -20 to 20, so this press lands on it and the offset
    // of 10 is kept. Moving to 110 puts the handle's centre at 100, which adds 100 / 400 = 0.25.
    down(screenAt({10, 0}));  // 10 px right of the handle's centre
    EXPECT_FLOAT_EQ(slider->value(), 0.5f) << "no jump";
    move(screenAt({110, 0}));
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
}

TEST_F(SliderDrag, ValuesFromCodeAreClampedAndNotifyOnlyOnChange) {
    slider->setValue(3);
    slider->setValue(1);
    slider->setValueWithoutNotify(0.5f);
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    // 3 is clamped to 1 and reported, and the second 1 changes nothing. The 0.5 is set silently,
    // and NaN falls to the minimum, which is reported as 0.
    EXPECT_EQ(changes, (std::vector<float>{1.f, 0.f}));
    slider->setMaxValue(10);
    slider->setWholeNumbers(true);
    // 0.44 of the range 0 to 10 is 4.4, which rounds to 4, so the normalized value reads back as
    // 0.4 and not as what was set.
    slider->setNormalizedValue(0.44f);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
}

TEST_F(SliderDrag, NotInteractableIgnoresThePointer) {
    slider->setInteractable(false);
    // The press would jump to 0.9 if it were accepted.
    click(at(0.9f));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderDrag, CloneDrivesItsOwnRects) {
    slider->setValue(0.2f);
    auto copy = slider->node().clone();
    auto* cs = copy->getComponent<Slider>();
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->fillRect(), copy->find("Fill Area/Fill"));
    EXPECT_EQ(cs->handleRect(), copy->find("Handle Slide Area/Handle"));
    EXPECT_FLOAT_EQ(cs->value(), 0.2f);
    // Listeners are not cloned. A copied one would push the clone's values into this fixture's
    // `changes`.
    EXPECT_TRUE(cs->onValueChanged.empty());
    cs->setValue(0.9f);
    // Both sides are checked: the source's fill stays at 0.2 while the clone's moves to 0.9.
    EXPECT_EQ(fill->getComponent<RectTransform>()->anchorMax().x, 0.2f) << "the source is untouched";
    EXPECT_EQ(copy->find("Fill Area/Fill")->getComponent<RectTransform>()->anchorMax().x, 0.9f);
}

}  // namespace
