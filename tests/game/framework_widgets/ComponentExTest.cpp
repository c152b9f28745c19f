/*
 * Checks the static helpers of ComponentEx on small node trees: a search by node name and
 * component type, a get-or-add, and short setters and getters for transforms. The setters return
 * the object they were given, so calls can be nested, and the tests compare addresses to prove it.
 * Values written through a helper are read back through its getter or the engine's own accessor.
 */
#include "game/framework/widgets/ComponentEx.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/framework/widgets/ButtonEx.h"
#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

namespace {

class ComponentExTest : public widgettest::WidgetScene {};

// Root
//   A          Image
//     Target   Image
//   Hidden     (inactive)
//     Target   Text        <- first Text named Target, depth-first
//   Target     Text, Image
//   Label      Text
TEST_F(ComponentExTest, SearchFindsTheFirstComponentOnANodeOfThatName) {
    // The last argument false leaves out the Image that rectNode otherwise adds, so a node has
    // just the components the tree above lists.
    Node& root = rectNode("Root", {0, 0}, {10, 10}, nullptr, false);
    Node& a = rectNode("A", {0, 0}, {10, 10}, &root);
    Node& aTarget = rectNode("Target", {0, 0}, {10, 10}, &a);
    Node& hidden = rectNode("Hidden", {0, 0}, {10, 10}, &root, false);
    Node& hiddenTarget = rectNode("Target", {0, 0}, {10, 10}, &hidden, false);
    hiddenTarget.addComponent<Text>();
    hidden.setActive(false);
    // Directly under Root and carrying both types, this node would win a breadth-first search for
    // either type; depth-first reaches A's Target and Hidden's Target before it.
    Node& lastTarget = rectNode("Target", {0, 0}, {10, 10}, &root, false);
    lastTarget.addComponent<Text>();
    lastTarget.addComponent<Image>();
    rectNode("Label", {0, 0}, {10, 10}, &root, false).addComponent<Text>();

    struct Case {
        const char* what;
        Node* from;
        const char* name;
        const char* type;
        Node* expected;
    };
    const Case cases[] = {
        {"a name match without the type is passed over, inactive nodes are searched", &root, "Target", "Text",
         &hiddenTarget},
        {"depth-first: the nested match comes before the later sibling", &root, "Target", "Image", &aTarget},
        {"the node itself is searched", &a, "A", "Image", &a},
        {"only below the given node", &a, "Target", "Text", nullptr},
        {"no such name", &root, "Nothing", "Text", nullptr},
        {"no such type", &root, "Label", "Image", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The search by type name and the templated one must return the same object, or both null.
        engine::Component* byName = ComponentEx::SeachTrs(*c.from, c.name, c.type);
        EXPECT_EQ(byName ? &byName->node() : nullptr, c.expected);
        // One branch is cast to Component* because Text* and Image* have no common type for the
        // conditional operator.
        engine::Component* typed = std::string(c.type) == "Text"
                                       ? static_cast<engine::Component*>(ComponentEx::SeachTrs<Text>(*c.from, c.name))
                                       : ComponentEx::SeachTrs<Image>(*c.from, c.name);
        EXPECT_EQ(typed, byName);
    }
}

TEST_F(ComponentExTest, GetOrAddComponentAddsOnlyWhenMissing) {
    Node& n = rectNode("Btn_Close", {0, 0}, {10, 10});
    ButtonEx& added = ComponentEx::GetOrAddComponent<ButtonEx>(n);
    EXPECT_EQ(&ComponentEx::GetOrAddComponent<ButtonEx>(n), &added);
    // Given a component instead of a node, the helper works on that component's node and finds the
    // button already there.
    EXPECT_EQ(&ComponentEx::GetOrAddComponent<ButtonEx>(*n.getComponent<Image>()), &added);
    EXPECT_EQ(n.getComponents<ButtonEx>().size(), 1u);
}

TEST_F(ComponentExTest, SettersChainAndGettersReadBack) {
    Node& parent = rectNode("Parent", {100, 0}, {10, 10}, nullptr, false);
    // The parent's turn makes local and world angles differ: 90 in the world is stored as 90 - 30
    // = 60 below.
    parent.setLocalEulerAngles({0, 0, 30});
    Node& n = rectNode("Node", {0, 0}, {10, 10}, &parent, false);

    // Nested calls run from the inside out: angles, position, then scale, where the single number
    // 2 fills all three axes.
    Node& chained = ComponentEx::localScale(ComponentEx::localPosition(ComponentEx::localEulerAngles(n, 0, 0, 15), 5, 6, 7), 2);
    EXPECT_EQ(&chained, &n);
    EXPECT_EQ(ComponentEx::localScale(n), (Vec3{2, 2, 2}));
    EXPECT_EQ(ComponentEx::localPosition(n), (Vec3{5, 6, 7}));
    EXPECT_EQ(ComponentEx::localEulerAngles(n), (Vec3{0, 0, 15}));
    EXPECT_EQ(ComponentEx::localRotation(n), (Vec3{0, 0, 15}));

    EXPECT_EQ(&ComponentEx::localScale(n, 1, 2, 3), &n);
    EXPECT_EQ(n.localScale(), (Vec3{1, 2, 3}));

    // World values go through the parent's transform.
    EXPECT_EQ(&ComponentEx::position(n, Vec3{100, 50, 0}), &n);
    EXPECT_NEAR(ComponentEx::position(n).x, 100, 1e-3);
    EXPECT_NEAR(ComponentEx::position(n).y, 50, 1e-3);
    ComponentEx::rotation(n, 0, 0, 90);
    EXPECT_NEAR(n.localEulerAngles().z, 60, 1e-4);
    EXPECT_NEAR(ComponentEx::rotation(n).z, 90, 1e-4);
    EXPECT_NEAR(n.worldRotation(), 90, 1e-3);
}

TEST_F(ComponentExTest, RectSettersWorkOnTheRectOrItsNode) {
    Node& n = rectNode("Bar", {0, 0}, {10, 10});
    auto& rt = *n.getComponent<RectTransform>();
    EXPECT_EQ(&ComponentEx::sizeDelta(ComponentEx::anchoredPosition(rt, 12, 34), 200, 50), &rt);
    EXPECT_EQ(ComponentEx::anchoredPosition(rt), (Vec2{12, 34}));
    EXPECT_EQ(ComponentEx::sizeDelta(n), (Vec2{200, 50}));

    EXPECT_EQ(&ComponentEx::anchoredPosition3D(n, Vec3{1, 2, 3}), &n);
    EXPECT_EQ(ComponentEx::anchoredPosition3D(rt), (Vec3{1, 2, 3}));
    EXPECT_EQ(n.localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(&ComponentEx::sizeDelta(n, Vec2{7, 8}), &n);
    EXPECT_EQ(rt.sizeDelta(), (Vec2{7, 8}));

    // A child made this way has no RectTransform: the setter logs and leaves (4, 4, 0) alone,
    // still returning the node, and the size getter gives zero.
    Node& plain = canvas().createChild("Plain");
    plain.setLocalPosition({4, 4, 0});
    EXPECT_EQ(&ComponentEx::anchoredPosition(plain, 9, 9), &plain);
    EXPECT_EQ(plain.localPosition(), (Vec3{4, 4, 0}));
    EXPECT_EQ(ComponentEx::sizeDelta(plain), (Vec2{0, 0}));
    EXPECT_TRUE(log_.contains("ComponentEx>>>>anchoredPosition: no RectTransform on"));
}

}  // namespace
