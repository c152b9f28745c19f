/*
 * Checks point hits on box and circle colliders under a moved, turned, scaled or offset node, and
 * that a cloned node keeps its colliders' settings. The tables pair a pose with a point and the
 * expected answer. Fresh nodes are built for each row, so no row inherits the transform of
 * another.
 */
#include "engine/input/Collider2D.h"

#include <gtest/gtest.h>

#include "engine/input/BoxCollider2D.h"
#include "engine/input/CircleCollider2D.h"
#include "engine/scene/Node.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

struct Pose {
    Vec3 position;
    float rotation = 0;  // degrees about z
    // Defaults to 1, as a row that leaves the scale out would otherwise collapse the collider to
    // nothing.
    Vec3 scale{1, 1, 1};
    Vec2 offset;  // of the collider
};

struct PointCase {
    const char* what;
    Pose pose;
    Vec2 point;
    bool inside;
};

// A parent carries half of the transform, so the whole chain is what counts.
void place(Node& parent, Node& child, const Pose& p) {
    parent.setLocalPosition(p.position);
    child.setLocalEulerAngles({0, 0, p.rotation});
    child.setLocalScale(p.scale);
}

TEST(BoxCollider2D, OverlapsPointsInItsTurnedAndScaledRectangle) {
    // The box is 2 by 1, so it reaches 1 along x and 0.5 along y from its centre, edges included.
    // Turned by 90 degrees it reaches 0.5 and 1, which lets (0.4, 0.9) in and keeps (0.9, 0) out;
    // an offset of (2, 0) turns to (0, 2), so the box covers y from 1 to 3.
    const PointCase cases[] = {
        {"centre", {}, {0, 0}, true},
        {"edge counts", {}, {1, 0.5f}, true},
        {"just outside", {}, {1.01f, 0}, false},
        {"moved with the parent", {{10, 5}}, {10.9f, 5.4f}, true},
        {"left behind by the parent", {{10, 5}}, {0, 0}, false},
        {"turned 90: tall now", {{}, 90}, {0.4f, 0.9f}, true},
        {"turned 90: no longer wide", {{}, 90}, {0.9f, 0}, false},
        {"scaled up", {{}, 0, {3, 1, 1}}, {2.9f, 0}, true},
        {"mirrored by a negative scale", {{}, 0, {-1, 1, 1}}, {-0.9f, 0}, true},
        {"offset moves the box", {{}, 0, {1, 1, 1}, {2, 0}}, {2.5f, 0}, true},
        {"offset turns with the node", {{}, 90, {1, 1, 1}, {2, 0}}, {0, 2.4f}, true},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.what);
        Node parent("P");
        Node& child = parent.createChild("C");
        auto& box = child.addComponent<BoxCollider2D>();
        box.setSize({2, 1});
        box.setOffset(c.pose.offset);
        place(parent, child, c.pose);
        EXPECT_EQ(box.overlapPoint(c.point), c.inside);
    }
}

TEST(BoxCollider2D, CollapsedToALineHitsNothing) {
    Node n("N");
    // With no width the box has no area, and a zero scale cannot be inverted to bring a point into
    // local space, so even the centre misses.
    n.setLocalScale({0, 1, 1});
    auto& box = n.addComponent<BoxCollider2D>();
    EXPECT_FALSE(box.overlapPoint({0, 0}));
}

TEST(CircleCollider2D, OverlapsWithinTheRadiusScaledByTheLargerAxis) {
    // The radius is left at its default, 0.5 by the rim row. (0.36, 0.36) lies about 0.509 away
    // and misses; an x scale of 2 makes the radius 1 in all directions, so (0, 0.9) hits.
    const PointCase cases[] = {
        {"inside", {}, {0.3f, 0.3f}, true},
        {"on the rim", {}, {0.5f, 0}, true},
        {"beyond the rim", {}, {0.36f, 0.36f}, false},
        {"stretched along x grows round", {{}, 0, {2, 1, 1}}, {0, 0.9f}, true},
        {"moved", {{-4, 4}}, {-4, 4.45f}, true},
        {"offset", {{}, 0, {1, 1, 1}, {0, 3}}, {0, 3.4f}, true},
        {"zero scale hits nothing", {{}, 0, {0, 0, 1}}, {0, 0}, false},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.what);
        Node parent("P");
        Node& child = parent.createChild("C");
        auto& circle = child.addComponent<CircleCollider2D>();
        circle.setOffset(c.pose.offset);
        place(parent, child, c.pose);
        EXPECT_EQ(circle.overlapPoint(c.point), c.inside);
    }
}

TEST(Collider2D, CloneKeepsShapeAndOffset) {
    Node n("N");
    auto& box = n.addComponent<BoxCollider2D>();
    box.setSize({3, 4});
    box.setOffset({1, 2});
    box.setIsTrigger(true);
    auto& circle = n.addComponent<CircleCollider2D>();
    circle.setRadius(7);
    auto copy = n.clone();
    auto* b = copy->getComponent<BoxCollider2D>();
    auto* c = copy->getComponent<CircleCollider2D>();
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->size(), Vec2(3, 4));
    EXPECT_EQ(b->offset(), Vec2(1, 2));
    EXPECT_TRUE(b->isTrigger());
    EXPECT_EQ(c->radius(), 7);
}

}  // namespace
