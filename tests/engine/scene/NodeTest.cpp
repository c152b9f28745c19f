/*
 * Checks the node tree: lookup, components, activity, transforms, sibling order, cloning and
 * references that outlive their node. The trees are built by hand and no frame is stepped, so the
 * results come straight from the calls on the nodes. Several tests share the tree from makeTree(),
 * where the Tagged values 1 and 2 tell which branch a result came from. The test owns just the
 * root, so pointers taken from a tree hold only while that root lives.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

using engine::Node;
using engine::NodeRef;
using engine::Vec3;

namespace {

struct Tagged : engine::Cloneable<Tagged> {
    explicit Tagged(int v = 0) : value(v) {}
    int value;
    NodeRef partner;  // points into the same prefab; clones must point into the copy
    // Copying alone would leave partner pointing into the source tree. It still holds the source
    // node here, and counterpart() turns that into the node at the same place in the copy.
    void remapAfterClone(const Node& src, Node& copy) override {
        partner = NodeRef(Node::counterpart(src, copy, partner.get()));
    }
};

// Not being Cloneable is what makes clone() leave it out. It also serves as a type that no node of
// makeTree() carries.
struct Plain : engine::Component {};

// The Text with value 1 lies four levels down and the one with value 2 only two, so a
// breadth-first search would meet 2 first. That is how the tests below can tell the search order.
std::unique_ptr<Node> makeTree() {
    // Root ─ BG ─ Steps ─ Canvas ─ Text
    //      └ Other (inactive) ─ Text
    auto root = std::make_unique<Node>("Root");
    auto& bg = root->createChild("BG");
    auto& steps = bg.createChild("Steps");
    steps.createChild("Canvas").createChild("Text").addComponent<Tagged>(1);
    auto& other = root->createChild("Other");
    other.setActive(false);
    other.createChild("Text").addComponent<Tagged>(2);
    return root;
}

}  // namespace

// find() matches one child per segment, starting below the node it is called on. "Text" alone
// therefore fails although deeper nodes bear that name, and the empty segment in "BG//Steps" is
// skipped.
TEST(NodeLookup, SlashPathsAndNames) {
    auto root = makeTree();
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"BG/Steps/Canvas/Text", true}, {"BG/Steps", true}, {"BG//Steps", true},
        {"BG/Missing/Text", false},     {"Text", false},    {"Other/Text", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root->find(c.path) != nullptr, c.found);
    }
    // Depth-first, first match in child order, inactive nodes included.
    Node* text = root->findInChildren("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getComponent<Tagged>()->value, 1);
    Node* hidden = root->find("Other")->findInChildren("Text");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeInHierarchy());
}

TEST(NodeLookup, LoudLookupNamesWhereItFailed) {
    testsupport::LogCapture log;
    auto root = makeTree();
    Node* bg = root->find("BG");
    // Steps and Canvas resolve, so the message must blame the last segment only.
    EXPECT_EQ(bg->get("Steps/Canvas/Nope"), nullptr);
    EXPECT_TRUE(log.contains("Node not found: \"Steps/Canvas/Nope\" (relative to \"Root/BG\"), failed at \"Nope\""));
    EXPECT_EQ(bg->get<Plain>("Steps/Canvas/Text"), nullptr);
    EXPECT_TRUE(log.contains("not found on \"Steps/Canvas/Text\""));
    EXPECT_NE(bg->get<Tagged>("Steps/Canvas/Text"), nullptr);
}

TEST(NodeComponents, FindInSubtreeIncludesInactiveDepthFirst) {
    auto root = makeTree();
    auto all = root->getComponentsInChildren<Tagged>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->value, 1);
    EXPECT_EQ(all[1]->value, 2);
    EXPECT_EQ(root->findComponentInChildren<Tagged>()->value, 1);
    EXPECT_EQ(root->getComponent<Tagged>(), nullptr);
    Tagged& added = root->getOrAddComponent<Tagged>();
    EXPECT_EQ(&root->getOrAddComponent<Tagged>(), &added);
    // The search starts at the node itself: it gives Text's own 1, not the 0 of the component just
    // added to the root.
    EXPECT_EQ(root->find("BG/Steps/Canvas/Text")->getComponentInParent<Tagged>()->value, 1);
}

TEST(NodeActivity, HierarchyFollowsAncestors) {
    auto root = makeTree();
    Node* text = root->find("BG/Steps/Canvas/Text");
    EXPECT_TRUE(text->activeInHierarchy());
    root->find("BG")->setActive(false);
    // Only the ancestor's flag changed, so switching BG on again is enough to bring Text back.
    EXPECT_TRUE(text->activeSelf());
    EXPECT_FALSE(text->activeInHierarchy());
    root->find("BG")->setActive(true);
    EXPECT_TRUE(text->activeInHierarchy());
}

TEST(NodeTransform, WorldFollowsParentsAndKeepWorldReparenting) {
    Node root("Root");
    Node& a = root.createChild("A");
    a.setLocalPosition({10, 0, 1});
    a.setLocalScale({2, 2, 1});
    a.setLocalEulerAngles({0, 0, 90});
    Node& b = a.createChild("B");
    b.setLocalPosition({1, 0, 2});
    // Scaling (1, 0) by 2 gives (2, 0), the quarter turn makes it (0, 2), and adding A's position
    // gives (10, 2). Depth simply adds up: 1 + 2 = 3.
    Vec3 p = b.position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);  // rotated 90 degrees and scaled by 2
    EXPECT_NEAR(p.z, 3, 1e-4);
    EXPECT_NEAR(b.worldRotation(), 90, 1e-4);

    Node& c = root.createChild("C");
    // C has no transform of its own, so B's local values must take over the scale and turn that
    // came from A.
    b.setParent(c, true);
    EXPECT_NEAR(b.position().x, 10, 1e-4);
    EXPECT_NEAR(b.position().y, 2, 1e-4);
    EXPECT_NEAR(b.lossyScale().x, 2, 1e-4);
    EXPECT_NEAR(b.worldRotation(), 90, 1e-4);

    b.setPosition({0, 0, 0});
    EXPECT_NEAR(b.localPosition().x, 0, 1e-4);
    // A half turn about y mirrors the node as seen from the front.
    b.setLocalEulerAngles({0, 180, 0});
    // The new angles replace the quarter turn, leaving the scale of 2 times the cosine of 180
    // degrees, which is -1.
    EXPECT_NEAR(b.worldMatrix().a, -2, 1e-4);
}

TEST(NodeHierarchy, SiblingOrder) {
    Node root("Root");
    root.createChild("A");
    root.createChild("B");
    Node& c = root.createChild("C");
    c.setAsFirstSibling();
    EXPECT_EQ(root.child(0)->name(), "C");
    // An index past the end is clamped, so 99 among three children means 2.
    c.setSiblingIndex(99);
    EXPECT_EQ(root.child(2)->name(), "C");
    EXPECT_EQ(c.siblingIndex(), 2);
}

TEST(NodeClone, CopiesSubtreeWithSuffixAndRemapsReferences) {
    testsupport::LogCapture log;
    auto root = makeTree();
    root->addComponent<Plain>();  // not clonable: left out with a warning
    auto& tagged = root->addComponent<Tagged>(7);
    tagged.partner = NodeRef(root->find("BG/Steps"));
    auto copy = root->clone();
    EXPECT_EQ(copy->name(), "Root(Clone)");
    EXPECT_EQ(copy->find("BG")->name(), "BG");
    EXPECT_EQ(copy->getComponent<Plain>(), nullptr);
    EXPECT_TRUE(log.contains("cannot be copied"));
    auto* copied = copy->getComponent<Tagged>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->value, 7);
    // A partner copied without remapping would still be the source's Steps and fail here.
    EXPECT_EQ(copied->partner.get(), copy->find("BG/Steps"));
    EXPECT_FALSE(copy->find("Other")->activeSelf());
    EXPECT_FALSE(copy->find("Other/Text")->activeInHierarchy());
    EXPECT_EQ(copy->find("Other/Text")->getComponent<Tagged>()->value, 2);
}

TEST(NodeRefTest, EmptiesWhenNodeDies) {
    NodeRef ref;
    {
        Node n("N");
        ref = NodeRef(&n);
        EXPECT_EQ(ref.get(), &n);
    }
    EXPECT_FALSE(ref);
}
