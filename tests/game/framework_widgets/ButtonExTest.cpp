/*
 * Drives a ButtonEx with simulated pointer input and compares what its callables report, in order.
 * The scene fixture's helpers (move, down, up, click) feed events at screen positions; the
 * button's callables append to calls and targets, which the tests compare with expected lists. A
 * frame runs after a button is built and before its screen centre is asked for, and the pointer
 * moves onto the button before it is pressed.
 */
#include "game/framework/widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Node;
using engine::PointerButton;
using engine::Vec2;

namespace {

class ButtonExTest : public widgettest::WidgetScene {
protected:
    // A 300 x 120 button at `centre` whose every callable and onClick listener write to `calls`.
    ButtonEx& button(const std::string& name, Vec2 centre = {0, 0}) {
        Node& n = rectNode(name, centre, {300, 120});
        auto& b = n.addComponent<ButtonEx>();
        // The onClick listener takes no node, so it adds to calls alone; the two lists differ in
        // length after a left click and must not be paired by index.
        b.onClick.add([this] { calls.push_back("click"); });
        // The label is kept as a bare pointer, which holds because each one passed in is a string
        // literal.
        auto record = [this](const char* what) {
            return [this, what](Node& target) {
                calls.push_back(what);
                targets.push_back(&target);
            };
        };
        b.onLeftClick = record("left");
        b.onDoubleClick = record("double");
        b.onMiddleClick = record("middle");
        b.onRightClick = record("right");
        b.onEnter = record("enter");
        b.onExit = record("exit");
        b.onUp = record("up");
        b.onDown = record("down");
        b.onDrag = record("drag");
        b.onBeginDrag = record("begin");
        b.onEndDrag = record("end");
        return b;
    }
    static Vec2 away() { return {1000, 100}; }  // screen pixels over nothing

    std::vector<std::string> calls;
    std::vector<Node*> targets;
};

TEST_F(ButtonExTest, EveryPointerEventReachesItsCallable) {
    using Steps = std::function<void(Vec2 at)>;
    struct Case {
        const char* what;
        Steps steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"left click", [this](Vec2 at) { move(at), click(at); },
         {"enter", "down", "up", "click", "left"}},
        {"right click", [this](Vec2 at) { move(at), click(at, PointerButton::Right); },
         {"enter", "down", "up", "right"}},
        {"middle click", [this](Vec2 at) { move(at), click(at, PointerButton::Middle); },
         {"enter", "down", "up", "middle"}},
        {"double click", [this](Vec2 at) { move(at), click(at), click(at); },
         {"enter", "down", "up", "click", "left", "down", "up", "click", "double"}},
        {"third quick click", [this](Vec2 at) { move(at), click(at), click(at), click(at); },
         {"enter", "down", "up", "click", "left", "down", "up", "click", "double", "down", "up", "click"}},
        {"slow second click", [this](Vec2 at) { move(at), click(at), engine().step(0.5), click(at); },
         {"enter", "down", "up", "click", "left", "down", "up", "click", "left"}},
        {"drag off the button",
         [this](Vec2 at) {
             // The first move gives begin and drag with the pointer still on the button; the
             // second leaves it, so exit comes before its drag. Releasing outside gives up and end
             // but no click.
             move(at), down(at);
             move(at + Vec2{30, 0});
             move(at + Vec2{400, 0});
             up(at + Vec2{400, 0});
         },
         {"enter", "down", "begin", "drag", "exit", "drag", "up", "end"}},
        {"pass over", [this](Vec2 at) { move(at), move(away()); }, {"enter", "exit"}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case because moving away at the end of the previous one can add an exit
        // after its comparison.
        calls.clear();
        ButtonEx& b = button("Btn_" + std::to_string(i++));
        frame();
        c.steps(screenCentre(b.node()));
        EXPECT_EQ(calls, c.expected);
        move(away());
        b.node().destroy();
        frame();
    }
}

TEST_F(ButtonExTest, CallablesGetTheButtonsNodeEvenWhenAChildIsHit) {
    ButtonEx& b = button("Btn_Shop");
    Node& icon = rectNode("Icon", {0, 0}, {80, 80}, &b.node());
    frame();
    const Vec2 at = screenCentre(icon);
    move(at);
    click(at);
    click(at, PointerButton::Right);
    // Without this check the loop would pass even if no callable had run.
    ASSERT_FALSE(targets.empty());
    for (Node* t : targets) EXPECT_EQ(t, &b.node());
    EXPECT_EQ(b.getPointerEventData.button, PointerButton::Right);
    EXPECT_EQ(b.getPointerEventData.pointerPress.get(), &b.node());
}

TEST_F(ButtonExTest, LastEventIsKept) {
    ButtonEx& b = button("Btn_Shop");
    frame();
    const Vec2 at = screenCentre(b.node());
    move(at);
    click(at);
    click(at);
    EXPECT_EQ(b.getPointerEventData.button, PointerButton::Left);
    // The second of two clicks in quick succession carries a count of 2.
    EXPECT_EQ(b.getPointerEventData.clickCount, 2);
    EXPECT_EQ(b.getPointerEventData.position, at);
}

TEST_F(ButtonExTest, NotInteractableStopsTheButtonsListenersNotTheCallables) {
    ButtonEx& b = button("Btn_Shop");
    b.setInteractable(false);
    frame();
    const Vec2 at = screenCentre(b.node());
    move(at);
    click(at);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "down", "up", "left"}));
}

TEST_F(ButtonExTest, MissingCallablesAreSkipped) {
    Node& n = rectNode("Btn_Plain", {0, 0}, {300, 120});
    auto& b = n.addComponent<ButtonEx>();
    int clicks = 0;
    b.onClick.add([&] { ++clicks; });
    b.onDoubleClick = [&](Node&) { ++clicks; };
    frame();
    const Vec2 at = screenCentre(n);
    move(at);
    click(at);
    click(at);
    // Here, with no drag callables set, a press, a short drag and a release still on the button
    // count as one more click but not as another double: 2 + 1 + 1 = 4.
    down(at);
    move(at + Vec2{40, 0});
    up(at + Vec2{40, 0});
    move(away());
    EXPECT_EQ(clicks, 4);  // two standard clicks, one double, one more click after the drag
}

TEST_F(ButtonExTest, CloneIsAnExtendedButtonWithoutTheSourcesCallables) {
    ButtonEx& b = button("Btn_Shop", {0, 300});
    Node& copy = canvas().addChild(b.node().clone());
    // The source at y 300 and the copy at -300, each 120 high, cannot overlap, so the pointer
    // reaches the copy alone.
    copy.getComponent<engine::ui::RectTransform>()->setAnchoredPosition({0, -300});
    auto* cb = copy.getComponent<ButtonEx>();
    ASSERT_NE(cb, nullptr);
    EXPECT_FALSE(cb->onLeftClick);
    EXPECT_TRUE(cb->onClick.empty());
    int own = 0;
    // A wrong node adds 100 and a second call adds at least 1 more, so a total of exactly 1 proves
    // one call with the copy's own node.
    cb->onLeftClick = [&](Node& target) { own += &target == &copy ? 1 : 100; };
    frame();
    const Vec2 at = screenCentre(copy);
    move(at);
    click(at);
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(calls.empty()) << "the source's callables stay with the source";
}

}  // namespace
