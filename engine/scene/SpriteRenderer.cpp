/*
 * Turns sprite pixels into a rectangle centred on the node; draw() and worldBounds() both take
 * their extent from size().
 */
#include "engine/scene/SpriteRenderer.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

Vec2 SpriteRenderer::size() const {
    // A density of zero or less falls back to 100, so 200 pixels become 2 units.
    float ppu = sprite_.pixelsPerUnit > 0 ? sprite_.pixelsPerUnit : 100.f;
    return {sprite_.width() / ppu, sprite_.height() / ppu};
}

Rect SpriteRenderer::worldBounds() const {
    Vec2 s = size();
    const Affine2& m = node().worldMatrix();
    // Rotation can push any corner outermost, so all four are transformed before comparing.
    Vec2 p[4] = {m.apply({-s.x / 2, -s.y / 2}), m.apply({-s.x / 2, s.y / 2}), m.apply({s.x / 2, s.y / 2}),
                 m.apply({s.x / 2, -s.y / 2})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteRenderer::draw(DrawContext& ctx) {
    if (!sprite_.texture) return;
    Vec2 s = size();
    ctx.drawRect({-s.x / 2, -s.y / 2, s.x, s.y}, sprite_.texture.get(), sprite_.region, color_, flipX_, flipY_);
}

}  // namespace engine
