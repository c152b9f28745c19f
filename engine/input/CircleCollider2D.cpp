/*
 * Hit-tests a circle in world space: the centre goes through the node's whole matrix, the radius
 * only through its larger scale.
 */
#include "engine/input/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

bool CircleCollider2D::overlapPoint(Vec2 world) const {
    const Affine2& m = node().worldMatrix();
    Vec2 centre = m.apply(offset());
    Vec2 s = m.scale();
    float r = std::abs(radius_) * std::max(s.x, s.y);
    // Otherwise a zero radius would still hit at its exact centre.
    if (r <= 0) return false;
    Vec2 d = world - centre;
    return d.x * d.x + d.y * d.y <= r * r;
}

}  // namespace engine
