#pragma once
// Base of the 2D shapes that make a world object pickable by the pointer. An enabled collider on
// an active node takes part in the WorldPointer's hit test; its node's components implementing
// MouseHandler receive the mouse notifications. Nodes on layer 2 ("Ignore Raycast") are skipped.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider2D : public Component {
public:
    static constexpr int IgnoreRaycastLayer = 2;

    // Shape centre in the node's local units.
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset) { offset_ = offset; }
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger) { isTrigger_ = trigger; }

    // Whether the world point (y up) lies inside the shape, edges included. Uses the node's
    // world transform, so position, rotation and scale of the whole parent chain count.
    virtual bool overlapPoint(Vec2 world) const = 0;

protected:
    Collider2D() = default;
    Collider2D(const Collider2D& o) : Component(o), offset_(o.offset_), isTrigger_(o.isTrigger_) {}
    void onEnable() override;
    void onDisable() override;

private:
    Vec2 offset_;
    bool isTrigger_ = false;
};

}  // namespace engine
