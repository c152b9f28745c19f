#pragma once
// Rectangle collider: size in the node's local units, centred on offset; turns and scales with
// the node.

#include "engine/input/Collider2D.h"

namespace engine {

class BoxCollider2D final : public Cloneable<BoxCollider2D, Collider2D> {
public:
    std::string_view typeName() const override { return "BoxCollider2D"; }

    Vec2 size() const { return size_; }
    void setSize(Vec2 size) { size_ = size; }

    bool overlapPoint(Vec2 world) const override;

private:
    Vec2 size_{1, 1};
};

}  // namespace engine
