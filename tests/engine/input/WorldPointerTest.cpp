/*
 * Checks which mouse calls a world object with a collider receives as the pointer moves over it,
 * presses and releases. The fixture adds a main camera to the pointer scene, creates colliders
 * with a recorder on the same node, and turns world points into screen points through that camera.
 * Each pointer step then runs one frame, and the recorders of a test write into one shared log, so
 * the order of calls can be compared across objects.
 */
#include "engine/input/WorldPointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/BoxCollider2D.h"
#include "engine/input/CircleCollider2D.h"
#include "engine/input/Input.h"
#include "engine/input/MouseHandler.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "tests/engine/input/PointerScene.h"

using engine::BoxCollider2D;
using engine::Camera;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

// Enter, exit and button calls go into the log by node name; over and drag can come every frame,
// so they are only counted and do not crowd the log. The log belongs to the fixture and must
// outlive the component.
struct MouseLog : engine::Component, engine::MouseHandler {
    explicit MouseLog(std::vector<std::string>& out) : log(&out) {}
    void onMouseEnter() override { log->push_back(node().name() + ":enter"); }
    void onMouseOver() override { ++overs; }
    void onMouseExit() override { log->push_back(node().name() + ":exit"); }
    void onMouseDown() override { log->push_back(node().name() + ":down"); }
    void onMouseDrag() override { ++drags; }
    void onMouseUp() override { log->push_back(node().name() + ":up"); }
    void onMouseUpAsButton() override { log->push_back(node().name() + ":upAsButton"); }
    std::vector<std::string>* log;
    int overs = 0;
    int drags = 0;
};

class WorldMouse : public pointertest::PointerScene {
protected:
    using Log = std::vector<std::string>;
    void SetUp() override {
        // The base set-up comes first because the camera node is created in its engine.
        PointerScene::SetUp();
        Node& camNode = engine().createNode("Main Camera");
        camNode.setTag("MainCamera");
        camNode.setLocalPosition({0, 0, -10});
        cam = &camNode.addComponent<Camera>();
    }
    // A box collider of the given size at a world position, with a recorder.
    MouseLog& thing(const std::string& name, Vec3 at, Vec2 size = {1, 1}) {
        Node& n = engine().createNode(name);
        n.setLocalPosition(at);
        n.addComponent<BoxCollider2D>().setSize(size);
        return n.addComponent<MouseLog>(log);
    }
    Vec2 screenOf(Vec2 world) const { return cam->worldToScreen({world.x, world.y, 0}); }

    Camera* cam = nullptr;
    Log log;
};

// The over count runs 1 for the move, 4 after three idle frames, 5 with the press and 9 after four
// held frames. Drags start one frame after the press, reach 4, gain one in the frame that leaves
// the tile, and stop with the release.
TEST_F(WorldMouse, OverEveryFrameAndDragEveryFrameWhileHeld) {
    auto& t = thing("Tile", {0, 0, 0});
    frame();
    move(screenOf({0, 0}));
    EXPECT_EQ(log, (Log{"Tile:enter"}));
    EXPECT_EQ(t.overs, 1);
    frame(3);
    EXPECT_EQ(t.overs, 4) << "every frame, even without movement";

    down(screenOf({0.2f, 0}));
    EXPECT_EQ(t.drags, 0) << "not in the frame of the press";
    frame(4);
    EXPECT_EQ(t.overs, 9);
    EXPECT_EQ(t.drags, 4);

    move(screenOf({3, 0}));  // off the tile, still held
    EXPECT_EQ(t.drags, 5) << "drag follows the press wherever the pointer goes";
    EXPECT_EQ(t.overs, 9);
    up(screenOf({3, 0}));
    frame();
    EXPECT_EQ(t.drags, 5);
    EXPECT_EQ(log, (Log{"Tile:enter", "Tile:down", "Tile:exit", "Tile:up"})) << "released off it: no upAsButton";
}

TEST_F(WorldMouse, ReleaseOverThePressedObjectIsAButtonUp) {
    thing("Tile", {0, 0, 0});
    frame();
    down(screenOf({0, 0}));
    // The box is 1 x 1 around the origin and reaches 0.5 each way, so (0.3, 0.3) is still on it.
    up(screenOf({0.3f, 0.3f}));
    EXPECT_EQ(log, (Log{"Tile:enter", "Tile:down", "Tile:up", "Tile:upAsButton"}));
}

TEST_F(WorldMouse, TopmostFollowsTheDrawingOrder) {
    struct Case {
        const char* what;
        float zA, zB;
        int sortA, sortB;
        const char* expected;
    };
    const Case cases[] = {
        {"same z: later in the tree", 0, 0, 0, 0, "B:down"},
        {"larger z draws later", 1, 0, 0, 0, "A:down"},
        {"sorting order beats z", 0, 1, 2, 0, "A:down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto& a = thing("A", {0, 0, c.zA}, {2, 2});
        auto& b = thing("B", {0.5f, 0, c.zB}, {2, 2});
        a.node().addComponent<engine::SpriteRenderer>().setSortingOrder(c.sortA);
        b.node().addComponent<engine::SpriteRenderer>().setSortingOrder(c.sortB);
        frame();
        // A covers x from -1 to 1 and B from -0.5 to 1.5, so x = 0.25 lies on both and only the
        // drawing order decides.
        down(screenOf({0.25f, 0}));
        up(screenOf({0.25f, 0}));
        // Entry 0 is the enter and entry 1 the press; the assertion guards the index below.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1], c.expected);
        a.node().destroy();
        b.node().destroy();
        // Takes the pointer away from the old press point, so the next pair does not appear under
        // it.
        move(screenOf({50, 50}));
    }
}

TEST_F(WorldMouse, SwitchedOffOrIgnoredObjectsAreNotHit) {
    struct Case {
        const char* what;
        void (*off)(Node&);
    };
    const Case cases[] = {
        {"collider disabled", [](Node& n) { n.getComponent<BoxCollider2D>()->setEnabled(false); }},
        {"node inactive", [](Node& n) { n.setActive(false); }},
        {"ignore-raycast layer", [](Node& n) { n.setLayer(engine::Collider2D::IgnoreRaycastLayer); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto& t = thing("T", {0, 0, 0});
        c.off(t.node());
        frame();
        down(screenOf({0, 0}));
        up(screenOf({0, 0}));
        EXPECT_EQ(log, Log{});
        // Asks the hit test directly as well, so an empty log cannot come merely from calls that
        // were not delivered.
        EXPECT_EQ(engine().input().worldPointer().hitTest(screenOf({0, 0})), nullptr);
        t.node().destroy();
        frame();
    }
}

TEST_F(WorldMouse, UiInFrontDoesNotBlockWorldObjects) {
    thing("Tile", {0, 0, 0});
    rectNode("Dialog", {0, 0}, {1080, 1920});
    frame();
    down(screenOf({0, 0}));
    EXPECT_TRUE(engine().input().isPointerOverUI()) << "the game decides with this";
    EXPECT_EQ(log, (Log{"Tile:enter", "Tile:down"}));
}

TEST_F(WorldMouse, WithoutACameraNothingIsHit) {
    thing("Tile", {0, 0, 0});
    cam->node().destroy();
    frame();
    // The camera is gone, so screenOf must not be used here; (540, 960) is the screen centre,
    // given directly.
    down({540, 960});
    EXPECT_EQ(log, Log{});
}

TEST_F(WorldMouse, RightButtonDoesNotPress) {
    thing("Tile", {0, 0, 0});
    frame();
    down(screenOf({0, 0}), engine::PointerButton::Right);
    up(screenOf({0, 0}), engine::PointerButton::Right);
    // Hovering does not depend on the button, so the enter is still logged.
    EXPECT_EQ(log, (Log{"Tile:enter"}));
}

}  // namespace
