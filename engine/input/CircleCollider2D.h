#pragma once
// Circle collider: radius in the node's local units, centred on offset. A non-uniform scale
// stretches the radius by the larger axis, so the circle stays round.

#include "engine/input/Collider2D.h"

namespace engine {

class CircleCollider2D final : public Cloneable<CircleCollider2D, Collider2D> {
public:
    std::string_view typeName() const override { return "CircleCollider2D"; }

    float radius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }

    bool overlapPoint(Vec2 world) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
