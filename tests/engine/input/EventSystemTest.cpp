/*
 * Drives the pointer event system with simulated input and checks which handlers are told what,
 * and in what order. Components on the test nodes append short strings to one log held by the
 * fixture, so a single comparison shows missing, extra and misplaced events alike. What a
 * component can receive depends on the handler interfaces it implements, which is why there are
 * separate recorders for everything, for clicks and for drags. Tests clear the log between steps
 * to look at one step at a time.
 */
#include "engine/input/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventHandlers.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::PointerButton;
using engine::PointerEventData;
using engine::Vec2;
using pointertest::screenAt;

namespace {

// Writes "<name>:<event>" for every pointer event it receives.
struct Recorder : engine::Component,
                  engine::PointerDownHandler,
                  engine::PointerUpHandler,
                  engine::PointerClickHandler,
                  engine::PointerEnterHandler,
                  engine::PointerExitHandler,
                  engine::BeginDragHandler,
                  engine::DragHandler,
                  engine::EndDragHandler,
                  engine::DropHandler,
                  engine::ScrollHandler {
    Recorder(std::vector<std::string>& out, std::string id) : log(&out), name(std::move(id)) {}
    void add(const char* what) { log->push_back(name + ":" + what); }
    void onPointerDown(PointerEventData& e) override { add("down"), last = e; }
    void onPointerUp(PointerEventData& e) override { add("up"), last = e; }
    void onPointerClick(PointerEventData& e) override { add("click"), last = e; }
    void onPointerEnter(PointerEventData&) override { add("enter"); }
    void onPointerExit(PointerEventData&) override { add("exit"); }
    void onBeginDrag(PointerEventData& e) override { add("begin"), last = e; }
    void onDrag(PointerEventData& e) override { add("drag"), last = e; }
    void onEndDrag(PointerEventData& e) override { add("end"), last = e; }
    void onDrop(PointerEventData&) override { add("drop"); }
    void onScroll(PointerEventData& e) override { add("scroll"), last = e; }
    std::vector<std::string>* log;
    std::string name;
    // A copy, so that a test can look at it after the dispatch. Enter, exit and drop do not update
    // it.
    PointerEventData last;
};

// Only clicks (and the down and up that belong to them).
struct Clicker : engine::Component, engine::PointerClickHandler {
    Clicker(std::vector<std::string>& out, std::string id) : log(&out), name(std::move(id)) {}
    void onPointerClick(PointerEventData& e) override {
        log->push_back(name + ":click");
        clickCount = e.clickCount;
    }
    std::vector<std::string>* log;
    std::string name;
    int clickCount = 0;
};

// Only drags.
struct Dragger : engine::Component, engine::BeginDragHandler, engine::DragHandler, engine::EndDragHandler {
    Dragger(std::vector<std::string>& out, std::string id) : log(&out), name(std::move(id)) {}
    void onBeginDrag(PointerEventData&) override { log->push_back(name + ":begin"); }
    void onDrag(PointerEventData&) override { log->push_back(name + ":drag"); }
    void onEndDrag(PointerEventData&) override { log->push_back(name + ":end"); }
    std::vector<std::string>* log;
    std::string name;
};

class EventDispatch : public pointertest::PointerScene {
protected:
    using Log = std::vector<std::string>;
    Log log;
};

TEST_F(EventDispatch, PressAndReleaseOnOneNodeMakeDownUpClick) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    auto& rec = a.addComponent<Recorder>(log, "A");
    frame();
    down(screenAt({10, 20}));
    EXPECT_EQ(rec.last.pressPosition, screenAt({10, 20}));
    EXPECT_EQ(rec.last.pointerPress.get(), &a);
    up(screenAt({15, 20}));  // a wobble under the drag threshold
    // The pointer first appears with the press, so the enter comes just before the down.
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:click"}));
    EXPECT_EQ(rec.last.clickCount, 1);
    EXPECT_EQ(rec.last.button, PointerButton::Left);
    EXPECT_EQ(rec.last.position, screenAt({15, 20}));
}

TEST_F(EventDispatch, DownAndUpInOneFrameStillClick) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    a.addComponent<Recorder>(log, "A");
    frame();
    // Press and release both arrive before one frame, so they must be handled as two events in
    // order; looking only at the final button state would lose the click.
    input().simulatePointerDown(screenAt({0, 0}));
    input().simulatePointerUp(screenAt({0, 0}));
    frame();
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:click"}));
}

TEST_F(EventDispatch, ReleaseElsewhereIsAnUpWithoutClick) {
    Node& a = rectNode("A", {-300, 0}, {200, 200});
    Node& b = rectNode("B", {300, 0}, {200, 200});
    a.addComponent<Recorder>(log, "A");
    b.addComponent<Recorder>(log, "B");
    frame();
    down(screenAt({-300, 0}));
    log.clear();
    // The release lands 600 px from the press with no move between, so this one step changes the
    // hover, starts the drag and then finishes it.
    up(screenAt({300, 0}));
    // A dragged over to B: A gets its up and its drag's end, B the drop, nobody a click.
    EXPECT_EQ(log, (Log{"A:exit", "B:enter", "A:begin", "A:drag", "A:up", "B:drop", "A:end"}));
}

TEST_F(EventDispatch, TopmostGraphicTakesThePress) {
    struct Case {
        const char* what;
        int lowerOrder;  // sorting order of the canvas holding the first-made panel
        int upperOrder;
        const char* expected;
    };
    // With equal sorting orders the canvas made later is on top; with 5 against 0 the first-made
    // one is.
    const Case cases[] = {
        {"later sibling paints over", 0, 0, "Upper:click"},
        {"higher sorting order wins over tree order", 5, 0, "Lower:click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Node& lowerCanvas = engine().createNode("LowerCanvas");
        lowerCanvas.addComponent<engine::ui::Canvas>().setSortingOrder(c.lowerOrder);
        Node& upperCanvas = engine().createNode("UpperCanvas");
        upperCanvas.addComponent<engine::ui::Canvas>().setSortingOrder(c.upperOrder);
        rectNode("Lower", {0, 0}, {300, 300}, &lowerCanvas).addComponent<Clicker>(log, "Lower");
        rectNode("Upper", {50, 50}, {300, 300}, &upperCanvas).addComponent<Clicker>(log, "Upper");
        frame();
        // The panels reach from -150 to 150 and from -100 to 200 on both axes, so the point lies
        // in both and only the stacking decides.
        click(screenAt({20, 20}));
        EXPECT_EQ(log, (Log{c.expected}));
        lowerCanvas.destroy();
        upperCanvas.destroy();
        frame();
    }
}

TEST_F(EventDispatch, EventsBubbleToTheFirstEnabledHandlerUpTheChain) {
    Node& outer = rectNode("Outer", {0, 0}, {400, 400});
    outer.addComponent<Clicker>(log, "Outer");
    Node& middle = rectNode("Middle", {0, 0}, {300, 300}, &outer, false);
    auto& middleClicker = middle.addComponent<Clicker>(log, "Middle");
    rectNode("Leaf", {0, 0}, {100, 100}, &middle);  // an image with no handler
    frame();
    // Leaf is hit but handles nothing, so the click climbs from it towards Outer and stops at the
    // first handler; Outer hears nothing while Middle is enabled.
    click(screenAt({0, 0}));
    EXPECT_EQ(log, (Log{"Middle:click"}));

    log.clear();
    // Disables the component, not the node, so the search must pass over Middle and go on to its
    // parent.
    middleClicker.setEnabled(false);
    click(screenAt({0, 0}));
    EXPECT_EQ(log, (Log{"Outer:click"}));
}

TEST_F(EventDispatch, WhatCannotBeHitLetsThePressThrough) {
    struct Case {
        const char* what;
        void (*block)(Node& cover);
    };
    const Case cases[] = {
        {"cover with raycastTarget off",
         [](Node& n) { n.getComponent<engine::ui::Image>()->setRaycastTarget(false); }},
        {"cover in a group that does not block",
         [](Node& n) { n.addComponent<engine::ui::CanvasGroup>().setBlocksRaycasts(false); }},
        {"cover inactive", [](Node& n) { n.setActive(false); }},
        {"cover image disabled", [](Node& n) { n.getComponent<engine::ui::Image>()->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Node& board = rectNode("Board", {0, 0}, {500, 500});
        board.addComponent<Clicker>(log, "Board");
        Node& cover = rectNode("Cover", {0, 0}, {500, 500});
        Node& coverChild = rectNode("CoverChild", {0, 0}, {100, 100}, &cover);
        // Switched off from the start, so that only the cover's own image can block, and nothing
        // inside it catches the press once the cover lets go.
        coverChild.getComponent<engine::ui::Image>()->setRaycastTarget(false);
        frame();
        // Clicks first with the cover in force; without this, the later click on Board could pass
        // even if the cover had never blocked.
        click(screenAt({0, 0}));
        EXPECT_EQ(log, Log{}) << "a raycast target without handlers blocks what lies below";
        c.block(cover);
        frame();
        click(screenAt({0, 0}));
        EXPECT_EQ(log, (Log{"Board:click"}));
        board.destroy();
        cover.destroy();
        frame();
    }
}

TEST_F(EventDispatch, EnterAndExitFollowTheHoveredChain) {
    Node& parent = rectNode("P", {0, 0}, {600, 300});
    parent.addComponent<Recorder>(log, "P");
    Node& left = rectNode("L", {-150, 0}, {200, 200}, &parent);
    left.addComponent<Recorder>(log, "L");
    Node& right = rectNode("R", {150, 0}, {200, 200}, &parent);
    right.addComponent<Recorder>(log, "R");
    frame();
    move(screenAt({-150, 0}));
    EXPECT_EQ(log, (Log{"L:enter", "P:enter"}));
    log.clear();
    move(screenAt({150, 0}));
    EXPECT_EQ(log, (Log{"L:exit", "R:enter"})) << "the shared parent stays entered";
    log.clear();
    // L spans x from -250 to -50 and R from 50 to 250, so the middle is over P alone and only R is
    // left.
    move(screenAt({0, 0}));
    EXPECT_EQ(log, (Log{"R:exit"}));
    log.clear();
    move(screenAt({0, 500}));
    EXPECT_EQ(log, (Log{"P:exit"}));
    EXPECT_EQ(events().hovered(), nullptr);
}

TEST_F(EventDispatch, SomethingMovingUnderAStillPointerEntersIt) {
    Node& a = rectNode("A", {400, 0}, {100, 100});
    a.addComponent<Recorder>(log, "A");
    frame();
    move(screenAt({0, 0}));
    EXPECT_EQ(log, Log{});
    // The node moves while the pointer stays, so the hover has to be worked out again each frame,
    // not just on pointer moves.
    a.getComponent<engine::ui::RectTransform>()->setAnchoredPosition({0, 0});
    frame();
    EXPECT_EQ(log, (Log{"A:enter"}));
    a.setActive(false);
    frame();
    EXPECT_EQ(log, (Log{"A:enter"})) << "an inactive node gets no exit";
    // The hover is dropped even though no exit was sent.
    EXPECT_EQ(events().hovered(), nullptr);
}

TEST_F(EventDispatch, DragBeginsPastTheThresholdAndEndsAtRelease) {
    Node& a = rectNode("A", {0, 0}, {600, 600});
    auto& rec = a.addComponent<Recorder>(log, "A");
    frame();
    down(screenAt({0, 0}));
    move(screenAt({6, 0}));
    EXPECT_EQ(log, (Log{"A:enter", "A:down"})) << "6 px is below the 10 px threshold";
    // Passing 10 px from the press sends the begin and the first drag in the same step. The delta
    // counts from the previous move, not from the press: 12 - 6 = 6 here, then 40 - 12 = 28.
    move(screenAt({12, 0}));
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:begin", "A:drag"}));
    EXPECT_EQ(rec.last.delta, Vec2(6, 0));
    EXPECT_TRUE(rec.last.dragging);
    move(screenAt({40, 0}));
    EXPECT_EQ(rec.last.delta, Vec2(28, 0));
    log.clear();
    up(screenAt({40, 0}));
    // The press and the drag are the same node, released over it: a click too.
    EXPECT_EQ(log, (Log{"A:up", "A:click", "A:end"}));
}

TEST_F(EventDispatch, DragTakenByAnAncestorCancelsTheClickOfThePressedChild) {
    Node& list = rectNode("List", {0, 0}, {600, 600});
    list.addComponent<Dragger>(log, "List");
    Node& item = rectNode("Item", {0, 0}, {200, 200}, &list);
    item.addComponent<Clicker>(log, "Item");
    frame();
    // Item handles clicks and List handles drags, so the press and the drag have different owners.
    down(screenAt({0, 0}));
    log.clear();
    move(screenAt({0, -30}));
    // Still over Item, which reaches 100 from its centre, so a click would follow had List not
    // taken the drag.
    up(screenAt({0, -30}));
    EXPECT_EQ(log, (Log{"List:begin", "List:drag", "List:end"}));

    log.clear();
    click(screenAt({0, 0}));
    EXPECT_EQ(log, (Log{"Item:click"})) << "without a drag the item clicks";
}

TEST_F(EventDispatch, ClicksInQuickSuccessionCount) {
    Node& a = rectNode("A", {-200, 0}, {200, 200});
    auto& ca = a.addComponent<Clicker>(log, "A");
    Node& b = rectNode("B", {200, 0}, {200, 200});
    auto& cb = b.addComponent<Clicker>(log, "B");
    frame();
    click(screenAt({-200, 0}));
    EXPECT_EQ(ca.clickCount, 1);
    click(screenAt({-200, 0}));
    EXPECT_EQ(ca.clickCount, 2);
    click(screenAt({-200, 0}));
    EXPECT_EQ(ca.clickCount, 3);
    engine().step(0.35);
    click(screenAt({-200, 0}));
    EXPECT_EQ(ca.clickCount, 1) << "more than 0.3 s apart";
    click(screenAt({200, 0}));
    EXPECT_EQ(cb.clickCount, 1) << "another node starts over";

    // The device's own count is believed for the node pressed last.
    input().simulatePointerDown(screenAt({200, 0}), PointerButton::Left, 2);
    frame();
    // Holding the button for longer than the 0.3 s click interval does not undo the count that
    // came with the press.
    engine().step(0.5);
    up(screenAt({200, 0}));
    EXPECT_EQ(cb.clickCount, 2);
}

TEST_F(EventDispatch, RightAndMiddleButtonsCarryTheirButton) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    auto& rec = a.addComponent<Recorder>(log, "A");
    frame();
    for (PointerButton b : {PointerButton::Right, PointerButton::Middle}) {
        SCOPED_TRACE(int(b));
        log.clear();
        down(screenAt({0, 0}), b);
        EXPECT_EQ(rec.last.button, b);
        up(screenAt({0, 0}), b);
        EXPECT_EQ(rec.last.button, b);
        // Only the last entry is compared, as the first round also logs an enter and the second
        // does not: the pointer is already there.
        EXPECT_EQ(log.back(), "A:click");
    }
}

TEST_F(EventDispatch, ButtonsPressedTogetherAreTrackedApart) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    a.addComponent<Recorder>(log, "A");
    frame();
    down(screenAt({0, 0}), PointerButton::Left);
    down(screenAt({0, 0}), PointerButton::Right);
    up(screenAt({0, 0}), PointerButton::Right);
    // Each button keeps its own press record, so the release of the right one must not clear the
    // left's.
    EXPECT_EQ(events().pointer(PointerButton::Left).pointerPress.get(), &a) << "the left press goes on";
    up(screenAt({0, 0}), PointerButton::Left);
    // One enter for two downs: the hover belongs to the pointer, not to a button. Each up is
    // followed by the click of its own button.
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:down", "A:up", "A:click", "A:up", "A:click"}));
}

TEST_F(EventDispatch, WheelGoesToTheScrollHandlerUnderThePointer) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    auto& rec = a.addComponent<Recorder>(log, "A");
    frame();
    move(screenAt({0, 0}));
    // The wheel brings no position of its own; the target is what lies under the last pointer
    // position.
    input().simulateWheel({0, -2});
    frame();
    EXPECT_EQ(log.back(), "A:scroll");
    EXPECT_EQ(rec.last.scrollDelta, Vec2(0, -2));
    log.clear();
    move(screenAt({400, 400}));
    input().simulateWheel({0, 1});
    frame();
    // The second turn of the wheel happens over empty space, and no node gets it, not even the one
    // scrolled before.
    EXPECT_EQ(log, (Log{"A:exit"}));
}

TEST_F(EventDispatch, PointerOverUiAnswersForPanelsOnly) {
    Node& panel = rectNode("Dialog", {0, 0}, {400, 400});
    rectNode("Label", {0, 0}, {100, 100}, &panel).getComponent<engine::ui::Image>()->setRaycastTarget(false);
    frame();
    EXPECT_FALSE(input().isPointerOverUI()) << "no pointer yet";
    // Label lies on top here but takes no hits, so the answer comes from Dialog below it.
    move(screenAt({0, 0}));
    EXPECT_TRUE(input().isPointerOverUI());
    EXPECT_TRUE(input().isPointerOverGameObject());
    move(screenAt({0, 600}));
    EXPECT_FALSE(input().isPointerOverUI());
    panel.getComponent<engine::ui::Image>()->setRaycastTarget(false);
    // No frame runs after the image is switched off, so the answer must come from its present
    // state, not from the last frame's hover.
    EXPECT_FALSE(events().isPointerOverUI(screenAt({0, 0})));
}

TEST_F(EventDispatch, RaycastAllListsHitsTopmostFirst) {
    Node& back = rectNode("Back", {0, 0}, {400, 400});
    Node& front = rectNode("Front", {0, 0}, {100, 100}, &back);
    // Gets no graphic and sits on layer 0; the hits are expected to hold just the two panels, on
    // layer 5.
    Node& world = engine().createNode("WorldThing");
    world.setLayer(0);
    frame();
    auto hits = events().raycastAll(screenAt({0, 0}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].node.get(), &front);
    EXPECT_EQ(hits[1].node.get(), &back);
    EXPECT_GT(hits[0].order, hits[1].order);
    for (auto& h : hits) EXPECT_EQ(h.node->layer(), 5);
    EXPECT_TRUE(events().raycastAll(screenAt({300, 300})).empty());
}

TEST_F(EventDispatch, DisabledSystemDeliversNothingAndEndsPresses) {
    Node& a = rectNode("A", {0, 0}, {200, 200});
    a.addComponent<Recorder>(log, "A");
    frame();
    down(screenAt({0, 0}));
    // Disabling acts at once, without a frame: the open press gets its up and the hover its exit,
    // but no click follows.
    events().setEnabled(false);
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:exit"}));
    log.clear();
    up(screenAt({0, 0}));
    click(screenAt({0, 0}));
    EXPECT_EQ(log, Log{});
    events().setEnabled(true);
    click(screenAt({0, 0}));
    // The enter comes again because disabling ended the hover.
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:click"}));
}

TEST_F(EventDispatch, HandlerThatHidesItsNodeOnDownGetsNoUp) {
    struct Hider : engine::Component, engine::PointerDownHandler, engine::PointerUpHandler {
        // Deactivates the node while its own down is being delivered, so the system has to check
        // again before it sends the up.
        void onPointerDown(PointerEventData&) override { node().setActive(false); }
        void onPointerUp(PointerEventData&) override { ++ups; }
        int ups = 0;
    };
    Node& a = rectNode("A", {0, 0}, {200, 200});
    auto& h = a.addComponent<Hider>();
    frame();
    click(screenAt({0, 0}));
    EXPECT_EQ(h.ups, 0);
    // Shows that the down did arrive; otherwise zero ups would prove nothing.
    EXPECT_FALSE(a.activeSelf());
}

}  // namespace
