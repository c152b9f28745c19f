/*
 * Checks that toggles sharing a group behave like radio buttons. SetUp builds three toggles under
 * one group node, starts them off, and lets each append its change notifications to a shared log
 * as its name plus "+" or "-". Each test steps a frame before its checks, so that the group's
 * starting state has settled. Changes then come either from clicks at screen positions or from
 * direct calls, and the same exclusivity is expected of both.
 */
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Toggle.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::ui::Toggle;
using engine::ui::ToggleGroup;
using pointertest::screenAt;

namespace {

// Three toggles side by side at x = -200, 0, 200 in one group.
class Tabs : public pointertest::PointerScene {
protected:
    void SetUp() override {
        PointerScene::SetUp();
        Node& g = rectNode("Tabs", {0, 0}, {600, 100}, nullptr, false);
        group = &g.addComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            std::string name = "Tab" + std::to_string(i);
            // Tabs are 150 wide at a spacing of 200, which leaves 50 units between neighbours, so
            // a click on one centre cannot land on another tab.
            auto& t = rectNode(name, {-200.f + 200.f * float(i), 0}, {150, 100}, &g).addComponent<Toggle>();
            // The state is set before the group and the listener are attached, so this leaves
            // nothing in the log.
            t.setIsOnWithoutNotify(false);
            t.setGroup(group);
            t.onValueChanged.add([this, name](bool on) { log.push_back(name + (on ? "+" : "-")); });
            tabs.push_back(&t);
        }
    }
    std::vector<bool> states() const {
        std::vector<bool> s;
        for (auto* t : tabs) s.push_back(t->isOn());
        return s;
    }
    void clickTab(int i) { click(screenAt({-200.f + 200.f * float(i), 0})); }

    ToggleGroup* group = nullptr;
    std::vector<Toggle*> tabs;
    std::vector<std::string> log;
};

TEST_F(Tabs, TheFirstIsSwitchedOnWhenNoneIs) {
    frame();
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
}

TEST_F(Tabs, OneOnAtATime) {
    frame();
    // Whatever the first frame logged is dropped, so the comparison below holds only the changes
    // caused by the click.
    log.clear();
    clickTab(2);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
    // The order is part of the check: the toggle that loses reports off before the clicked one
    // reports on.
    EXPECT_EQ(log, (std::vector<std::string>{"Tab0-", "Tab2+"}));
    tabs[1]->setIsOn(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    ASSERT_EQ(group->activeToggles().size(), 1u);
    EXPECT_EQ(group->activeToggles()[0], tabs[1]);
}

TEST_F(Tabs, TheLastOneOnStaysOnUnlessSwitchOffIsAllowed) {
    frame();
    log.clear();
    clickTab(0);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(log.empty()) << "a refused change is no change";

    group->setAllowSwitchOff(true);
    clickTab(0);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group->anyTogglesOn());
}

TEST_F(Tabs, AllOffOnRequestEvenWhenNotAllowed) {
    frame();
    group->setAllTogglesOff();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group->allowSwitchOff());
}

TEST_F(Tabs, SeveralOnAtStartKeepOnlyOne) {
    // The test does not fix which toggle survives, only that one does.
    for (auto* t : tabs) t->setIsOnWithoutNotify(true);
    frame();
    EXPECT_EQ(group->activeToggles().size(), 1u);
}

TEST_F(Tabs, DisabledTogglesLeaveTheGroup) {
    frame();
    // Deactivating the node takes the toggle out of the group's list at once, with no frame in
    // between, yet it keeps its own on state.
    tabs[0]->node().setActive(false);
    EXPECT_EQ(group->toggles().size(), 2u);
    tabs[1]->setIsOn(true);
    EXPECT_TRUE(tabs[0]->isOn()) << "an inactive toggle is not switched by the group";
    group->destroy();
    frame();
    tabs[2]->setIsOn(true);  // the group is gone: no exclusivity, and nothing points at it
    EXPECT_TRUE(tabs[2]->isOn());
    // Tab1 was switched on while the group existed; that it stays on beside Tab2 shows that
    // nothing enforces a single choice any more.
    EXPECT_TRUE(tabs[1]->isOn());
    EXPECT_EQ(tabs[2]->group(), nullptr);
}

}  // namespace
