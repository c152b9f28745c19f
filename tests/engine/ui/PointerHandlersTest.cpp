/*
 * Checks which pointer events reach listeners attached to a node, and what happens to those nobody
 * listens for. Simulated presses, moves and releases run through the scene, and the listeners log
 * or count what arrives. An event without a listener is left for a node further up, so a scroll
 * view can still be dragged by its rows.
 */
#include "engine/ui/PointerHandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::PointerEventData;
using engine::ui::PointerHandlers;
using pointertest::screenAt;

namespace {

class Listeners : public pointertest::PointerScene {};

TEST_F(Listeners, EachPointerEventReachesItsList) {
    Node& n = rectNode("Tile", {0, 0}, {200, 200});
    auto& h = n.addComponent<PointerHandlers>();
    std::vector<std::string> log;
    h.enter.add([&](PointerEventData&) { log.push_back("enter"); });
    h.down.add([&](PointerEventData&) { log.push_back("down"); });
    h.beginDrag.add([&](PointerEventData&) { log.push_back("begin"); });
    h.drag.add([&](PointerEventData&) { log.push_back("drag"); });
    h.endDrag.add([&](PointerEventData&) { log.push_back("end"); });
    h.up.add([&](PointerEventData&) { log.push_back("up"); });
    h.click.add([&](PointerEventData& e) { log.push_back("click" + std::to_string(e.clickCount)); });
    h.exit.add([&](PointerEventData&) { log.push_back("exit"); });
    frame();
    click(screenAt({0, 0}));
    down(screenAt({0, 0}));
    move(screenAt({50, 0}));
    up(screenAt({50, 0}));
    move(screenAt({500, 0}));
    // On a release the order is up, click, then end of drag. The second click still counts
    // although a drag took place, because the pointer is released over the same tile, which
    // reaches to x 100. The last move to x 500 leaves the tile and gives the exit.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "up", "click1", "down", "begin", "drag", "up", "click2",
                                             "end", "exit"}));
}

TEST_F(Listeners, UnheardDragsAndWheelGoOnToTheScrollView) {
    Node& view = rectNode("View", {0, 0}, {600, 600});
    Node& content = rectNode("Content", {0, 0}, {600, 2000}, &view);
    auto& scroll = view.addComponent<engine::ui::ScrollRect>();
    scroll.setContent(&content);
    scroll.setHorizontal(false);
    // Inertia would keep the content moving after the release and make the exact positions below
    // unreliable.
    scroll.setInertia(false);
    scroll.setScrollSensitivity(10);
    Node& row = rectNode("Row", {0, 0}, {500, 100}, &content);
    auto& h = row.addComponent<PointerHandlers>();
    int clicks = 0;
    h.click.add([&](PointerEventData&) { ++clicks; });
    frame();
    auto* crt = content.getComponent<engine::ui::RectTransform>();
    down(screenAt({0, 0}));
    move(screenAt({0, 40}));
    up(screenAt({0, 40}));
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 40);
    // The scroll view took this drag, so the release is not a click on the row.
    EXPECT_EQ(clicks, 0);
    input().simulateWheel({0, -1});
    frame();
    // One wheel step times the sensitivity of 10 moves the content from 40 to 50.
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 50);

    // Once someone listens to drags, the row keeps them.
    int drags = 0;
    // A single listener is enough to change who gets the drag: the same gesture now counts here,
    // and the content stays at 50.
    h.drag.add([&](PointerEventData&) { ++drags; });
    down(screenAt({0, 0}));
    move(screenAt({0, 40}));
    up(screenAt({0, 40}));
    EXPECT_EQ(drags, 1);
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 50);
}

TEST_F(Listeners, CloneHasNoListeners) {
    Node& n = rectNode("Tile", {0, 0}, {200, 200});
    n.addComponent<PointerHandlers>().click.add([](PointerEventData&) {});
    auto copy = n.clone();
    auto* h = copy->getComponent<PointerHandlers>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->click.empty());
}

}  // namespace
