#include "engine/input/BoxCollider2D.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

bool BoxCollider2D::overlapPoint(Vec2 world) const {
    // Test in the node's own space, where the box is axis-aligned.
    const Affine2& m = node().worldMatrix();
    if (m.a * m.d - m.b * m.c == 0) return false;  // collapsed to a line: nothing to hit
    Vec2 local = m.inverse().apply(world) - offset();
    return std::abs(local.x) <= std::abs(size_.x) * 0.5f && std::abs(local.y) <= std::abs(size_.y) * 0.5f;
}

}  // namespace engine
