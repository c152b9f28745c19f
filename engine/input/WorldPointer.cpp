/*
 * Finds which collider lies under the pointer and tells the mouse handlers on its node about it.
 * process first walks the frame's events in order to settle presses and releases, then tests the
 * current pointer position once for hover and drag. Both steps use hitTest, which takes the front
 * entry of the sorted list from hitTestAll. The hovered and pressed nodes are held as NodeRefs
 * between frames, so a node destroyed meanwhile reads as null and gets no further calls.
 */
#include "engine/input/WorldPointer.h"

#include <algorithm>

#include "engine/input/Collider2D.h"
#include "engine/input/Input.h"
#include "engine/input/MouseHandler.h"
#include "engine/loop/Engine.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/Camera.h"

namespace engine {
namespace {

template <class Fn>
void notify(Node* node, Fn&& fn) {
    // Callers pass null freely, for example when nothing was hovered before.
    if (!node) return;
    // Gather first: a handler may add or remove components while we walk.
    std::vector<MouseHandler*> handlers;
    for (auto& c : node->components())
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<MouseHandler*>(c.get())) handlers.push_back(h);
    for (MouseHandler* h : handlers) fn(*h);
}

int sortingOrderOf(const Node& n) {
    int best = 0;
    // Tells "no renderer yet" from a real order of 0: a node whose only renderer has order -5
    // yields -5, and a node without renderers yields 0.
    bool any = false;
    for (auto* r : n.getComponents<WorldRenderer>())
        if (!any || r->sortingOrder() > best) {
            best = r->sortingOrder();
            any = true;
        }
    return best;
}

// Sibling indices from the root down; compares as drawing order among nodes of one tree.
const Node& topOf(const Node& n) {
    const Node* p = &n;
    while (p->parent()) p = p->parent();
    return *p;
}

std::vector<int> treePath(const Node& n) {
    std::vector<int> path;
    // The root has no parent and adds no index. The second child of the root's first child gives
    // {0, 1} once reversed.
    for (const Node* p = &n; p->parent(); p = p->parent()) path.push_back(p->siblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

WorldPointer::WorldPointer(Engine& engine) : engine_(engine) {}

void WorldPointer::add(Collider2D& collider) {
    // Adding a collider twice keeps one entry, so it cannot show up twice among the hits.
    if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end()) colliders_.push_back(&collider);
}

void WorldPointer::remove(Collider2D& collider) { std::erase(colliders_, &collider); }

void WorldPointer::shutdown() {
    colliders_.clear();
    hovered_ = {};
    pressed_ = {};
}

std::vector<Collider2D*> WorldPointer::hitTestAll(Vec2 screen) const {
    std::vector<Collider2D*> hits;
    Camera* cam = Camera::main(engine_);
    if (!cam) return hits;
    Vec3 w = cam->screenToWorld(screen);
    Vec2 world{w.x, w.y};
    for (Collider2D* c : colliders_) {
        if (!c->isActiveAndEnabled() || c->node().layer() == Collider2D::IgnoreRaycastLayer) continue;
        if (c->overlapPoint(world)) hits.push_back(c);
    }
    // With no hit or one hit there is nothing to order, so the sort keys are not built.
    if (hits.size() < 2) return hits;
    struct HitOrder {
        int sorting;
        float z;
        std::vector<int> path;
        bool persistent;
    };
    std::vector<std::pair<HitOrder, Collider2D*>> keyed;
    for (Collider2D* c : hits) {
        const Node& n = c->node();
        keyed.push_back({HitOrder{sortingOrderOf(n), n.position().z, treePath(n), &topOf(n) == &engine_.persistentRoot()}, c});
    }
    // Front first: higher sorting order, then larger z, then later in the tree.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.sorting != b.first.sorting) return a.first.sorting > b.first.sorting;
        if (a.first.z != b.first.z) return a.first.z > b.first.z;
        // Paths from different roots cannot be compared, so a node under the persistent root
        // counts as in front of a scene node.
        if (a.first.persistent != b.first.persistent) return a.first.persistent;
        // Vectors compare element by element and a longer one beats its own prefix, so {1, 2}
        // comes before {1}: a child is in front of its parent.
        return a.first.path > b.first.path;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) hits[i] = keyed[i].second;
    return hits;
}

Collider2D* WorldPointer::hitTest(Vec2 screen) const {
    auto hits = hitTestAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

void WorldPointer::setHovered(Node* node) {
    Node* old = hovered_.get();
    if (old == node) return;
    // Updated before the calls, so a handler that asks hovered() already sees the new node. Exit
    // is sent before enter.
    hovered_ = node;
    notify(old, [](MouseHandler& h) { h.onMouseExit(); });
    notify(node, [](MouseHandler& h) { h.onMouseEnter(); });
}

void WorldPointer::process(Input& input) {
    // Skipping is only possible with nothing hovered or pressed; otherwise the exit or the release
    // would still be owed.
    if (colliders_.empty() && !hovered_ && !pressed_) return;
    bool downThisFrame = false;
    for (const InputEvent& e : input.frameEvents()) {
        if (e.button != PointerButton::Left) continue;
        if (e.type == InputEvent::Type::PointerDown) {
            Collider2D* hit = hitTest(e.position);
            Node* n = hit ? &hit->node() : nullptr;
            // Hover moves first, so a node gets onMouseEnter before its onMouseDown.
            setHovered(n);
            pressed_ = n;
            if (n) {
                downThisFrame = true;
                notify(n, [](MouseHandler& h) { h.onMouseDown(); });
            }
        } else if (e.type == InputEvent::Type::PointerUp) {
            Node* was = pressed_.get();
            pressed_ = {};
            if (!was) continue;
            // Tested before onMouseUp runs, so a handler that moves or disables its collider does
            // not change whether this release counts as a click.
            Collider2D* hit = hitTest(e.position);
            notify(was, [](MouseHandler& h) { h.onMouseUp(); });
            if (hit && &hit->node() == was) notify(was, [](MouseHandler& h) { h.onMouseUpAsButton(); });
        }
    }
    if (!input.mousePresent()) return;
    // Objects move under a still pointer too, so the hover is tested every frame.
    Collider2D* hit = hitTest(input.mousePosition());
    setHovered(hit ? &hit->node() : nullptr);
    notify(hovered_.get(), [](MouseHandler& h) { h.onMouseOver(); });
    // The press frame is left out, so drags begin one frame after onMouseDown.
    if (pressed_ && !downThisFrame && input.getMouseButton(0))
        notify(pressed_.get(), [](MouseHandler& h) { h.onMouseDrag(); });
}

}  // namespace engine
