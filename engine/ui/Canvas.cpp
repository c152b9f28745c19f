/*
 * Maps canvas space to output pixels. Scale and matrix come from the topmost canvas: a world-space
 * root goes through its camera, any other fits the design size into the output. Enabling a canvas
 * registers it with its RectTransform and the UI renderer, disabling undoes both, and either one
 * bumps the layout epoch.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"

namespace engine::ui {

void Canvas::setRenderMode(RenderMode m) {
    if (m == mode_) return;
    mode_ = m;
    RectTransform::bumpLayoutEpoch();
}

Camera* Canvas::worldCamera() const {
    // The assigned camera counts only while active and enabled; otherwise the main camera steps
    // in.
    if (Node* n = camera_.get())
        if (auto* cam = n->getComponent<Camera>(); cam && cam->isActiveAndEnabled()) return cam;
    Engine* e = engine();
    return e ? Camera::main(*e) : nullptr;
}

Canvas* Canvas::parentCanvas() const {
    // Starts at the parent, so each step climbs and the loops that look for the root must end.
    for (const Node* n = node().parent(); n; n = n->parent()) {
        auto* rt = n->getComponent<RectTransform>();
        if (rt && rt->ownCanvas()) return rt->ownCanvas();
        if (auto* c = n->getComponent<Canvas>(); c && c->enabled()) return c;
    }
    return nullptr;
}

Canvas& Canvas::rootCanvas() {
    Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) c = p;
    return *c;
}

int Canvas::effectiveSortingOrder() const {
    // Without the override an ancestor's order wins: a child set to 2 under a root at 5 sorts at
    // 5.
    if (overrideSorting_) return sortingOrder_;
    Canvas* p = parentCanvas();
    return p ? p->effectiveSortingOrder() : sortingOrder_;
}

Vec2 Canvas::designSize(Engine& engine) {
    const EngineConfig& c = engine.config();
    // At least 1 each way, because screenScale() divides by both.
    return {float(std::max(1, c.designWidth)), float(std::max(1, c.designHeight))};
}

float Canvas::screenScale(Engine& engine) {
    Vec2 d = designSize(engine);
    float w = float(engine.backend().outputWidth());
    float h = float(engine.backend().outputHeight());
    if (w <= 0 || h <= 0) return 1;
    // The smaller ratio keeps the whole design area visible: 1000x500 on a 1500x1000 output gives
    // min(1.5, 2) = 1.5.
    return std::min(w / d.x, h / d.y);
}

float Canvas::scaleFactor() const {
    const Canvas* root = this;
    while (Canvas* p = root->parentCanvas()) root = p;
    Engine* e = engine();
    if (!e) return 1;
    if (root->mode_ == RenderMode::WorldSpace) {
        Camera* cam = root->worldCamera();
        float s = root->node().worldMatrix().scale().y;
        return cam ? cam->pixelsPerUnit() * s : s;
    }
    return screenScale(*e);
}

Affine2 Canvas::canvasToScreen() const {
    const Canvas* root = this;
    while (Canvas* p = root->parentCanvas()) root = p;
    Engine* e = engine();
    if (!e) return {1, 0, 0, -1, 0, 0};
    if (root->mode_ == RenderMode::WorldSpace) {
        // Canvas space of a world-space root is world space.
        Camera* cam = root->worldCamera();
        return cam ? cam->worldToScreenMatrix() : Affine2{1, 0, 0, -1, 0, 0};
    }
    float s = screenScale(*e);
    float w = float(e->backend().outputWidth());
    float h = float(e->backend().outputHeight());
    // The origin sits at the output's centre and y flips. At scale 2 on 800x600, canvas (10, 20)
    // lands on pixel (420, 260).
    return {s, 0, 0, -s, w * 0.5f, h * 0.5f};
}

Vec2 Canvas::screenToCanvas(Vec2 screenPx) const { return canvasToScreen().inverse().apply(screenPx); }

void Canvas::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    if (Node* cam = camera_.get()) camera_ = Node::counterpart(sourceRoot, cloneRoot, cam);
}

void Canvas::awake() {
    node().getOrAddComponent<RectTransform>();
    if (Engine* e = engine()) e->uiRenderer();
}

void Canvas::onEnable() {
    auto& rt = node().getOrAddComponent<RectTransform>();
    // The first canvas to claim the RectTransform keeps it, and onDisable() clears only its own
    // claim.
    if (!rt.canvas_) rt.canvas_ = this;
    RectTransform::bumpLayoutEpoch();
    if (Engine* e = engine()) e->uiRenderer().addCanvas(this);
}

void Canvas::onDisable() {
    if (auto* rt = node().getComponent<RectTransform>(); rt && rt->canvas_ == this) rt->canvas_ = nullptr;
    RectTransform::bumpLayoutEpoch();
    if (Engine* e = engine())
        if (auto* r = e->findService<UiRenderer>()) r->removeCanvas(this);
}

}  // namespace engine::ui
