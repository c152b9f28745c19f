#pragma once
// WorldPointer: hit-tests the pointer against the enabled Collider2D components through the main
// camera and sends MouseHandler notifications. Owned and driven by Input at the start of every
// frame, after the UI event system.
//
// Topmost among overlapping colliders follows the world drawing order: the sorting order of a
// WorldRenderer on the collider's node, then world z, then tree order; later-drawn wins.

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace engine {

class Collider2D;
class Engine;
class Input;

class WorldPointer {
public:
    explicit WorldPointer(Engine& engine);

    void add(Collider2D& collider);
    void remove(Collider2D& collider);

    // Colliders under a screen point (pixels, y down), topmost first; empty without a camera.
    std::vector<Collider2D*> hitTestAll(Vec2 screen) const;
    Collider2D* hitTest(Vec2 screen) const;

    Node* hovered() const { return hovered_.get(); }
    Node* pressed() const { return pressed_.get(); }

    void process(Input& input);
    void shutdown();

private:
    void setHovered(Node* node);

    Engine& engine_;
    std::vector<Collider2D*> colliders_;
    NodeRef hovered_;
    NodeRef pressed_;
};

}  // namespace engine
