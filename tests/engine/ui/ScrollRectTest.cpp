/*
 * Drives a scroll view with simulated pointer and wheel input and checks where its content ends
 * up. The fixture nests a tall content column in a masked viewport and gives it a vertical-only
 * scroller. The tests then pick a movement type or inertia setting, send input, and read the
 * result back mainly through the content's anchored y. Later tests tie in a scrollbar, buttons
 * inside the content, and a clone. Settings have to be made before the drag they are meant to
 * affect.
 */
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::Vec2;
using engine::ui::MovementType;
using engine::ui::RectTransform;
using engine::ui::ScrollRect;
using pointertest::screenAt;

namespace {

// A 600 x 600 viewport at the canvas centre showing the top of a 600 x 2000 content column.
// Content y is 0 at the top and 1400 at the bottom end.
class Scrolling : public pointertest::PointerScene {
protected:
    // A row of the content, `fromTop` units below the content's top edge.
    Node& row(const char* name, float fromTop) {
        // The row hangs from the top centre of the content, and y is negated because up is
        // positive. With the content at rest its top edge is at canvas y 300, so fromTop 100 puts
        // the row's centre at 200.
        Node& r = rectNode(name, {}, {500, 100}, &content->node());
        auto* rt = r.getComponent<RectTransform>();
        rt->setAnchors({0.5f, 1}, {0.5f, 1});
        rt->setAnchoredPosition({0, -fromTop});
        return r;
    }

    void SetUp() override {
        PointerScene::SetUp();
        Node& view = rectNode("Scroll View", {0, 0}, {600, 600});
        view.addComponent<engine::ui::RectMask>();
        Node& c = rectNode("Content", {}, {600, 2000}, &view);
        content = c.getComponent<RectTransform>();
        // Anchor and pivot are both at the top centre, so anchoredPosition().y is exactly the
        // distance scrolled. The largest scroll is 2000 - 600 = 1400, and the expected values
        // below depend on this.
        content->setAnchors({0.5f, 1}, {0.5f, 1});
        content->setPivot({0.5f, 1});
        content->setAnchoredPosition({0, 0});
        scroll = &view.addComponent<ScrollRect>();
        scroll->setContent(&c);
        scroll->setHorizontal(false);
        // One frame passes before the test body, so input is sent to a scene that has already been
        // updated once.
        frame();
    }
    float y() const { return content->anchoredPosition().y; }
    // Drags by `dy` canvas units (up is positive) in equal steps, one a frame.
    void dragBy(float dy, int steps = 1, bool release = true) {
        down(screenAt({0, 0}));
        // Each target is measured from the press point and not from the last step: dragBy(400, 8)
        // visits 50, 100 and so on up to 400.
        for (int i = 1; i <= steps; ++i) move(screenAt({0, dy * float(i) / float(steps)}));
        // With release false the pointer stays down, so a test can look at the state in mid-drag
        // and then send up() itself.
        if (release) up(screenAt({0, dy}));
    }

    // Both pointers are borrowed from the scene's nodes and are set in SetUp.
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(Scrolling, DragMovesTheContentWithThePointer) {
    // With inertia off, the release adds no movement and the exact comparison after ten more
    // frames holds.
    scroll->setInertia(false);
    dragBy(300, 1, false);
    EXPECT_FLOAT_EQ(y(), 300);
    EXPECT_TRUE(scroll->dragging());
    up(screenAt({0, 300}));
    frame(10);
    EXPECT_FLOAT_EQ(y(), 300) << "no inertia: it stays where it was left";
    // The normalized position is 1 at the top and 0 at the bottom, so 300 of 1400 units scrolled
    // gives about 0.786.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 300.f / 1400.f, 1e-4);
}

TEST_F(Scrolling, ClampedStopsAtBothEnds) {
    scroll->setMovementType(MovementType::Clamped);
    scroll->setInertia(false);
    dragBy(-200);
    EXPECT_FLOAT_EQ(y(), 0) << "the top cannot come down into the view";
    // Four steps of 1250 units: the second already asks for 2500, beyond the 1400 limit, and the
    // rest must not push the content further.
    dragBy(5000, 4);
    EXPECT_FLOAT_EQ(y(), 1400);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
}

// No movement type is set here, so the test relies on the elastic one being the default.
TEST_F(Scrolling, ElasticGivesWayWithResistanceAndSpringsBack) {
    scroll->setInertia(false);
    dragBy(-200, 1, false);
    EXPECT_LT(y(), 0);
    EXPECT_GT(y(), -200) << "pulled past the edge it follows less than the finger";
    up(screenAt({0, -200}));
    // The spring has to work with inertia off as well. A simulated second is enough to bring the
    // content within half a unit of the edge.
    engine().step(1.0);
    EXPECT_NEAR(y(), 0, 0.5);
}

TEST_F(Scrolling, InertiaCarriesOnAndDies) {
    // Unrestricted movement takes the edges out of play, so after the release only the slowing
    // down of the velocity changes y.
    scroll->setMovementType(MovementType::Unrestricted);
    dragBy(400, 8);  // 50 units a frame
    float released = y();
    EXPECT_GT(scroll->velocity().y, 1000);
    frame();
    float after1 = y();
    EXPECT_GT(after1, released) << "it keeps going after the release";
    float v1 = scroll->velocity().y;
    frame();
    EXPECT_LT(scroll->velocity().y, v1) << "and slows down";
    engine().step(10);
    // The comparison is exact: the velocity has to end at zero and not just become very small,
    // otherwise y would still creep in the frames below.
    EXPECT_EQ(scroll->velocity().y, 0);
    float rest = y();
    frame(5);
    EXPECT_EQ(y(), rest);
}

TEST_F(Scrolling, APressOnMovingContentStopsIt) {
    scroll->setMovementType(MovementType::Unrestricted);
    dragBy(400, 8);
    down(screenAt({0, 0}));
    // The position is read after the press, so whatever the content travelled before it does not
    // count. The pointer stays down during the five frames.
    float at = y();
    frame(5);
    EXPECT_EQ(y(), at);
}

TEST_F(Scrolling, WheelScrollsBySensitivity) {
    scroll->setMovementType(MovementType::Clamped);
    scroll->setScrollSensitivity(50);
    // The pointer has to be over the view for the wheel to reach it.
    move(screenAt({0, 0}));
    input().simulateWheel({0, -2});  // towards the user: further down the list
    frame();
    // A wheel step of -2 at sensitivity 50 moves y by +100. The +5 that follows asks for -250,
    // which would end at -150, so the clamp holds it at 0.
    EXPECT_FLOAT_EQ(y(), 100);
    input().simulateWheel({0, 5});
    frame();
    EXPECT_FLOAT_EQ(y(), 0) << "clamped at the top";
}

TEST_F(Scrolling, NormalizedPositionPlacesTheContent) {
    // The content is placed at y = (1 - position) * 1400, so 0 gives 1400 and 0.5 gives 700.
    scroll->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(y(), 1400);
    scroll->setNormalizedPosition({0.5f, 0.5f});
    EXPECT_FLOAT_EQ(y(), 700);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4);

    std::vector<Vec2> seen;
    // The listener is added after both setters have run and still gets a call, so the change is
    // reported by the frame update, once and with the final position.
    scroll->onValueChanged.add([&](Vec2 p) { seen.push_back(p); });
    frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].y, 0.5f, 1e-4);
    frame();
    EXPECT_EQ(seen.size(), 1u) << "only when something moved";
}

TEST_F(Scrolling, ShortContentSitsAtItsPivotAndDoesNotScroll) {
    // Content of 300 units in a 600 unit view leaves no scroll range. The drag has no effect, and
    // the position reads 0 although y is 0, where the long content would read 1.
    content->setSizeDelta({600, 300});
    scroll->setMovementType(MovementType::Clamped);
    dragBy(200);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
}

TEST_F(Scrolling, ScrollbarShowsAndMovesTheView) {
    Node& barNode = rectNode("Scrollbar", {320, 0}, {20, 600});
    Node& area = rectNode("Sliding Area", {}, {}, &barNode, false);
    area.getComponent<RectTransform>()->stretchToParent();
    Node& handle = rectNode("Handle", {}, {0, 0}, &area);
    auto& bar = barNode.addComponent<engine::ui::Scrollbar>();
    // Bottom to top makes the bar's value 1 at the upper end, the same sense as the vertical
    // normalized position.
    bar.setDirection(engine::ui::ScrollbarDirection::BottomToTop);
    bar.setHandleRect(&handle);
    scroll->setVerticalScrollbar(&bar);
    frame();
    // The handle size is the visible share of the content, 600 / 2000 = 0.3.
    EXPECT_NEAR(bar.size(), 0.3f, 1e-4);
    EXPECT_NEAR(bar.value(), 1, 1e-4);

    scroll->setInertia(false);
    dragBy(700);
    frame();
    // 700 of 1400 units scrolled is the middle of the range.
    EXPECT_NEAR(bar.value(), 0.5f, 1e-4);

    bar.setValue(0);
    // There is no frame between setting the bar and this check, so the bar has to move the content
    // within setValue().
    EXPECT_FLOAT_EQ(y(), 1400) << "moving the bar moves the content";
}

TEST_F(Scrolling, DraggingFromAButtonScrollsInsteadOfClicking) {
    Node& r = row("Row", 100);
    auto& b = r.addComponent<engine::ui::Button>();
    int clicks = 0;
    b.onClick.add([&] { ++clicks; });
    scroll->setInertia(false);
    frame();
    Vec2 rowCentre = r.getComponent<RectTransform>()->localToScreen({0, 0});
    EXPECT_EQ(rowCentre, screenAt({0, 200}));
    click(rowCentre);
    EXPECT_EQ(clicks, 1);
    down(rowCentre);
    // Screen y grows downwards, so subtracting 30 moves the pointer up and the content with it.
    // The full 30 is expected, with no drag threshold taken off.
    move(rowCentre - Vec2(0, 30));
    up(rowCentre - Vec2(0, 30));
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(y(), 30) << "the content follows the finger from the press";
}

TEST_F(Scrolling, RowsOutsideTheViewportCannotBeClicked) {
    // The row's centre starts at canvas y 300 - 1500 = -1200, far below the viewport's lower edge
    // at -300. Scrolling to the end lifts it by 1400 to 200, which is inside.
    Node& r = row("Far Row", 1500);
    int clicks = 0;
    r.addComponent<engine::ui::Button>().onClick.add([&] { ++clicks; });
    frame();
    click(r.getComponent<RectTransform>()->localToScreen({0, 0}));
    EXPECT_EQ(clicks, 0) << "masked away by the viewport";
    scroll->setVerticalNormalizedPosition(0);
    frame();
    click(r.getComponent<RectTransform>()->localToScreen({0, 0}));
    EXPECT_EQ(clicks, 1) << "scrolled into view it can";
}

TEST_F(Scrolling, CloneScrollsItsOwnContent) {
    auto copy = scroll->node().clone();
    auto* cs = copy->getComponent<ScrollRect>();
    ASSERT_NE(cs, nullptr);
    // The clone's references must point into the copied subtree. If they still named the source's
    // nodes, scrolling the copy would move the original content.
    EXPECT_EQ(cs->content(), copy->find("Content"));
    EXPECT_EQ(cs->viewport(), copy.get());
    // Ownership passes to the canvas here and `copy` is empty afterwards. The node itself lives
    // on, so `cs` remains usable.
    Node& placed = canvas().addChild(std::move(copy));
    frame();
    cs->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_FLOAT_EQ(placed.find("Content")->getComponent<RectTransform>()->anchoredPosition().y, 1400);
}

}  // namespace
