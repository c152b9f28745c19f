/*
 * Drives a toggle with simulated clicks and checks its state, its checkmark and its notifications
 * together, then looks at what a clone keeps. The helper nests a checkmark image in a box and
 * hands it to the toggle as its graphic, whose enabled flag then mirrors the on state. A clone
 * gets a checkmark of its own but shares a group that lies outside the copied tree.
 */
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::ui::Toggle;
using engine::ui::ToggleGroup;
using pointertest::screenAt;

namespace {

class ToggleClicks : public pointertest::PointerScene {
protected:
    Toggle& toggle(const char* name, engine::Vec2 at, bool on) {
        Node& n = rectNode(name, at, {100, 100});
        Node& check = rectNode("Checkmark", {0, 0}, {60, 60}, &n);
        // The checkmark covers the centre of the box, which is where the tests click. As it is no
        // raycast target, the hit goes to the box that carries the toggle.
        check.getComponent<engine::ui::Image>()->setRaycastTarget(false);
        auto& t = n.addComponent<Toggle>();
        t.setIsOnWithoutNotify(on);
        t.setGraphic(check.getComponent<engine::ui::Image>());
        return t;
    }
};

TEST_F(ToggleClicks, ClickFlipsItAndShowsTheCheckmarkOnlyWhenOn) {
    Toggle& t = toggle("Sound", {0, 0}, false);
    std::vector<bool> seen;
    t.onValueChanged.add([&](bool on) { seen.push_back(on); });
    frame();
    EXPECT_FALSE(t.graphic()->enabled());
    click(screenAt({0, 0}));
    EXPECT_TRUE(t.isOn());
    EXPECT_TRUE(t.graphic()->enabled());
    click(screenAt({0, 0}));
    EXPECT_FALSE(t.isOn());
    EXPECT_FALSE(t.graphic()->enabled());
    // A silent change adds no third entry to the list, and it leaves the toggle on for the check
    // with interaction disabled.
    t.setIsOnWithoutNotify(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    t.setInteractable(false);
    click(screenAt({0, 0}));
    EXPECT_TRUE(t.isOn()) << "not interactable: clicks do nothing";
}

TEST_F(ToggleClicks, CloneRemapsGraphicAndKeepsAnOutsideGroup) {
    Node& groupNode = rectNode("Tabs", {0, 500}, {10, 10});
    auto& group = groupNode.addComponent<ToggleGroup>();
    Toggle& t = toggle("Tab", {0, 0}, true);
    t.setGroup(&group);
    frame();
    auto copy = t.node().clone();
    auto* ct = copy->getComponent<Toggle>();
    ASSERT_NE(ct, nullptr);
    EXPECT_EQ(&ct->graphic()->node(), copy->find("Checkmark"));
    EXPECT_EQ(ct->group(), &group) << "a group outside the cloned tree is shared";
    EXPECT_TRUE(ct->isOn());

    // The move hands the same node over to the canvas, so ct stays usable until the placed node is
    // destroyed.
    Node& placed = canvas().addChild(std::move(copy));
    frame();
    EXPECT_TRUE(ct->isOn()) << "the newcomer that is on wins";
    EXPECT_FALSE(t.isOn());
    EXPECT_EQ(group.toggles().size(), 2u);
    placed.destroy();
    frame();
    EXPECT_EQ(group.toggles().size(), 1u);
}

}  // namespace
