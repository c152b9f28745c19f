// When destroy() takes effect once other destruction is already under way: an onDestroy that
// destroys more, outside a frame, inside one, and while the engine shuts down.

#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

using engine::Node;
using engine::NodeRef;

namespace {

// Notes its own destruction and destroys `other` from its onDestroy.
struct DestroysOther : engine::Component {
    DestroysOther(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    NodeRef other;
    bool loadScene = false;
    void onDestroy() override {
        log_->push_back(name_);
        if (Node* o = other.get()) o->destroy();
        if (loadScene && engine()) engine()->loadScene("Elsewhere");
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

struct DestroysInUpdate : engine::Component {
    NodeRef victim;
    void update(double) override {
        if (Node* v = victim.get()) v->destroy();
    }
};

class NodeDestroy : public testsupport::EngineTest {
protected:
    DestroysOther& add(Node& n) { return n.addComponent<DestroysOther>(&destroyed, n.name()); }
    std::vector<std::string> destroyed;
};

}  // namespace

// A's onDestroy destroys C: C is either inside the dying subtree (already being taken apart) or
// elsewhere in the scene. Outside a frame both are gone when the outer destroy() returns.
TEST_F(NodeDestroy, OnDestroyThatDestroysMoreOutsideAFrame) {
    struct Case {
        const char* name;
        bool otherInsideTheSubtree;
    } cases[] = {{"sibling in the dying subtree", true}, {"node elsewhere", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyed.clear();
        Node& root = engine().createNode("Root");
        Node& a = root.createChild("A");
        Node& other = c.otherInsideTheSubtree ? root.createChild("C") : engine().createNode("C");
        add(other);
        add(a).other = &other;
        NodeRef rootRef = &root, otherRef = &other;
        engine().stepFrames(1);
        root.destroy();
        EXPECT_FALSE(rootRef);
        EXPECT_FALSE(otherRef);
        EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "C"}));
    }
}

TEST_F(NodeDestroy, OnDestroyThatDestroysMoreDuringAFrameEndsWithThatFrame) {
    Node& a = engine().createNode("A");
    Node& other = engine().createNode("C");
    add(other);
    add(a).other = &other;
    NodeRef otherRef = &other;
    engine().createNode("Killer").addComponent<DestroysInUpdate>().victim = &a;
    engine().stepFrames(1);
    EXPECT_FALSE(otherRef) << "not left for a later frame";
    EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "C"}));
}

TEST_F(NodeDestroy, OnDestroyThatDestroysMoreDuringShutdown) {
    Node& a = engine().createNode("A");
    Node& scene = engine().createNode("C");
    Node& kept = engine().createNode("Kept");
    kept.markPersistent();
    add(kept);
    add(scene).other = &kept;
    auto& first = add(a);
    first.other = &scene;
    first.loadScene = true;  // no scene switch on the way out
    engine().stepFrames(1);
    engine_.reset();
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "C", "Kept"}));
}

TEST_F(NodeDestroy, FreeSubtreeGoesAtOnceAndAFreeRootStays) {
    auto root = std::make_unique<Node>("FreeRoot");
    Node& child = root->createChild("Child");
    add(child);
    NodeRef childRef = &child;
    child.destroy();
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(destroyed.empty()) << "never awake, so no onDestroy";
    root->destroy();
    EXPECT_TRUE(log_.contains("free root node \"FreeRoot\""));
    EXPECT_EQ(root->name(), "FreeRoot");
}
