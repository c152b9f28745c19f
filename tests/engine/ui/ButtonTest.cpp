/*
 * Clicks on buttons laid out on a canvas and checks which of them react. A helper builds a button
 * on a rect node and gives it a listener that logs its name, and most checks compare that log
 * after simulated clicks. The tests run a frame after building or changing the scene, before the
 * click that depends on it.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::PointerButton;
using engine::ui::Button;
using pointertest::screenAt;

namespace {

class ButtonClicks : public pointertest::PointerScene {
protected:
    Button& button(const std::string& name, engine::Vec2 centre, engine::Vec2 size = {300, 120}, Node* parent = nullptr) {
        Node& n = rectNode(name, centre, size, parent);
        auto& b = n.addComponent<Button>();
        b.onClick.add([this, name] { clicks.push_back(name); });
        return b;
    }
    std::vector<std::string> clicks;
};

TEST_F(ButtonClicks, ClickGoesToTheTopmostOfOverlappingButtons) {
    button("Under", {0, 0});
    // Under covers x from -150 to 150 and Over, added later, from -90 to 210, so 30 lies inside
    // both and -130 is left of Over.
    button("Over", {60, 0});
    frame();
    click(screenAt({30, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over"}));
    click(screenAt({-130, 0}));  // only the lower one is there
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over", "Under"}));
}

TEST_F(ButtonClicks, GroupThatDoesNotBlockRaycastsLetsTheClickThrough) {
    button("Under", {0, 0});
    Node& dialog = rectNode("Dialog", {0, 0}, {600, 600}, nullptr, false);
    button("Over", {0, 0}, {300, 120}, &dialog);
    // The group sits on the parent, yet it decides for the button inside it. While it lets
    // raycasts pass, the click falls through "Over" to the button behind.
    auto& group = dialog.addComponent<engine::ui::CanvasGroup>();
    group.setBlocksRaycasts(false);
    frame();
    click(screenAt({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under"}));
    group.setBlocksRaycasts(true);
    frame();
    click(screenAt({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under", "Over"}));
}

TEST_F(ButtonClicks, SwitchedOffButtonsDoNotClick) {
    struct Case {
        const char* what;
        std::function<void(Button&)> off;
    };
    const Case cases[] = {
        {"not interactable", [](Button& b) { b.setInteractable(false); }},
        {"component disabled", [](Button& b) { b.setEnabled(false); }},
        {"node inactive", [](Button& b) { b.node().setActive(false); }},
        {"parent inactive", [](Button& b) { b.node().parent()->setActive(false); }},
        {"group not interactable", [](Button& b) { b.node().parent()->addComponent<engine::ui::CanvasGroup>().setInteractable(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        // Some cases switch off the parent, so each gets a holder of its own, destroyed at the end
        // to keep it out of the next case's clicks.
        Node& holder = rectNode("Holder", {0, 0}, {400, 400}, nullptr, false);
        Button& b = button("B", {0, 0}, {300, 120}, &holder);
        c.off(b);
        frame();
        click(screenAt({0, 0}));
        // press() is called without the pointer and must be refused in these states as well.
        b.press();
        EXPECT_EQ(clicks, std::vector<std::string>{});
        holder.destroy();
        frame();
    }
}

TEST_F(ButtonClicks, OnlyTheLeftButtonClicks) {
    button("B", {0, 0});
    frame();
    click(screenAt({0, 0}), PointerButton::Right);
    click(screenAt({0, 0}), PointerButton::Middle);
    EXPECT_TRUE(clicks.empty());
    click(screenAt({0, 0}));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonClicks, ListenersComeAndGoByHandle) {
    Button& b = button("B", {0, 0});
    int extra = 0;
    auto h = b.onClick.add([&] { ++extra; });
    frame();
    click(screenAt({0, 0}));
    b.onClick.remove(h);
    click(screenAt({0, 0}));
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(clicks.size(), 2u);
    // clear() also drops the listener that the helper added, so the log stays at 2.
    b.onClick.clear();
    click(screenAt({0, 0}));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ButtonClicks, CloneKeepsSettingsAndRemapsTargetButHasNoListeners) {
    Node& n = rectNode("Btn", {0, 0}, {300, 120}, nullptr, false);
    Node& bg = rectNode("Bg", {0, 0}, {300, 120}, &n);
    auto& b = n.addComponent<Button>();
    b.onClick.add([this] { clicks.push_back("source"); });
    b.setTargetGraphic(bg.getComponent<engine::ui::Image>());
    b.setInteractable(false);
    auto copy = n.clone();
    auto* cb = copy->getComponent<Button>();
    ASSERT_NE(cb, nullptr);
    EXPECT_FALSE(cb->interactable());
    EXPECT_TRUE(cb->onClick.empty());
    ASSERT_NE(cb->targetGraphic(), nullptr);
    // The copied reference must point into the clone's own subtree, not at the source's "Bg".
    EXPECT_EQ(&cb->targetGraphic()->node(), copy->find("Bg"));

    // The clone copied the switched-off state, so it must be turned on before it can click.
    cb->setInteractable(true);
    Node& placed = canvas().addChild(std::move(copy));
    int copyClicks = 0;
    cb->onClick.add([&] { ++copyClicks; });
    // Source and clone cover the same rectangle; with the source inactive only the clone can take
    // the click.
    n.setActive(false);
    frame();
    click(screenAt({0, 0}));
    EXPECT_EQ(copyClicks, 1);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(placed.name(), "Btn(Clone)");
}

}  // namespace
