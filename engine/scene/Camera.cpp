/*
 * Converts points between world, screen and viewport space for an orthographic camera and picks
 * the main camera. The point conversions go through worldToScreenMatrix or its inverse, built anew
 * from the output size and node position on each call, so a resize or move needs no update step.
 * Enabling a camera adds it to the UiRenderer's list, which all() returns and main() searches.
 */
#include "engine/scene/Camera.h"

#include <algorithm>

#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

// Without an engine a fixed portrait size stands in. Each side is at least 1, so callers can
// divide by it.
Vec2 Camera::outputSize() const {
    Engine* e = engine();
    if (!e) e = Engine::current();
    if (!e) return {1080, 1920};
    return {float(std::max(1, e->backend().outputWidth())), float(std::max(1, e->backend().outputHeight()))};
}

float Camera::pixelsPerUnit() const {
    float half = orthographicSize_ > 1e-6f ? orthographicSize_ : 1e-6f;
    return outputSize().y / (2 * half);
}

Vec2 Camera::viewSize() const {
    Vec2 out = outputSize();
    float h = 2 * orthographicSize_;
    return {h * out.x / out.y, h};
}

Affine2 Camera::worldToScreenMatrix() const {
    Vec2 out = outputSize();
    float s = pixelsPerUnit();
    Vec3 c = node().position();
    // With a 1080x1920 output and orthographicSize 5, s is 192. A camera at (1, 2) gives the
    // offsets 348 and 1344, so the point (1, 2) lands on the centre, (540, 960).
    return {s, 0, 0, -s, out.x * 0.5f - c.x * s, out.y * 0.5f + c.y * s};
}

Vec2 Camera::worldToScreen(Vec3 world) const { return worldToScreenMatrix().apply({world.x, world.y}); }

Vec3 Camera::screenToWorld(Vec2 screenPx) const {
    Vec2 w = worldToScreenMatrix().inverse().apply(screenPx);
    return {w.x, w.y, node().position().z};
}

Vec2 Camera::worldToViewport(Vec3 world) const {
    Vec2 out = outputSize();
    Vec2 s = worldToScreen(world);
    return {s.x / out.x, 1 - s.y / out.y};
}

Vec3 Camera::viewportToWorld(Vec2 viewport) const {
    Vec2 out = outputSize();
    return screenToWorld({viewport.x * out.x, (1 - viewport.y) * out.y});
}

const std::vector<Camera*>& Camera::all(Engine& engine) { return engine.uiRenderer().cameras(); }

Camera* Camera::main(Engine& engine) {
    const auto& cams = all(engine);
    for (Camera* c : cams)
        if (c->node().tag() == "MainCamera") return c;
    return cams.empty() ? nullptr : cams.front();
}

void Camera::onEnable() {
    if (Engine* e = engine()) e->uiRenderer().addCamera(this);
}

void Camera::onDisable() {
    if (Engine* e = engine())
        if (auto* r = e->findService<UiRenderer>()) r->removeCamera(this);
}

}  // namespace engine
