/*
 * Resolves a node's rectangle from its anchors, pivot, sizeDelta and parent rect, and maps it to
 * canvas and screen space. Sizes are computed on demand, climbing to the parent only where the
 * anchors stretch. Matrices are cached per node and rebuilt when the node's transform version, its
 * parent or the global layout epoch differs, so a setter that changes anchors, pivot or size has
 * to bump that epoch. The matrix climb ends at a root canvas or at a node with no parent.
 */
#include "engine/ui/RectTransform.h"

#include <atomic>

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {
// Starts at 1 while a new cache holds ~0, so the first canvasMatrix() call misses. Relaxed order
// is enough for a counter that publishes no other data.
std::atomic<uint64_t> epoch{1};

RectTransform* rectOfNode(const Node* n) { return n ? n->getComponent<RectTransform>() : nullptr; }

// Parent space <- node space, with the translation moved to the anchor reference point.
Affine2 anchoredLocal(const Node& node, Vec2 ref) {
    Affine2 m = node.localMatrix();
    m.tx += ref.x;
    m.ty += ref.y;
    return m;
}

// True for a screen-space root canvas, whose size comes from the design size and not from anchors.
// Nested and world-space canvases are laid out like any other rect.
bool drivesRect(const Canvas* c) {
    return c && c->renderMode() != RenderMode::WorldSpace && c->isRootCanvas();
}
}  // namespace

// Copies the layout values only. The registered component pointers and the matrix cache belong to
// the source's node, so the copy starts with null slots and a cache that misses.
RectTransform::RectTransform(const RectTransform& o)
    : Cloneable<RectTransform>(o), anchorMin_(o.anchorMin_), anchorMax_(o.anchorMax_), pivot_(o.pivot_),
      sizeDelta_(o.sizeDelta_) {}

uint64_t RectTransform::layoutEpoch() { return epoch.load(std::memory_order_relaxed); }
void RectTransform::bumpLayoutEpoch() { epoch.fetch_add(1, std::memory_order_relaxed); }

void RectTransform::setAnchorMin(Vec2 a) {
    if (a == anchorMin_) return;
    anchorMin_ = a;
    bumpLayoutEpoch();
}

void RectTransform::setAnchorMax(Vec2 a) {
    if (a == anchorMax_) return;
    anchorMax_ = a;
    bumpLayoutEpoch();
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    bumpLayoutEpoch();
}

void RectTransform::setPivot(Vec2 p) {
    if (p == pivot_) return;
    pivot_ = p;
    bumpLayoutEpoch();
}

void RectTransform::setSizeDelta(Vec2 d) {
    if (d == sizeDelta_) return;
    sizeDelta_ = d;
    bumpLayoutEpoch();
}

Vec2 RectTransform::anchoredPosition() const {
    const Vec3& p = node().localPosition();
    return {p.x, p.y};
}

// Keeps z, and needs no epoch bump: canvasMatrix() notices a move through the node's transform
// version.
void RectTransform::setAnchoredPosition(Vec2 p) {
    Vec3 cur = node().localPosition();
    node().setLocalPosition({p.x, p.y, cur.z});
}

Rect RectTransform::parentRect() const {
    if (drivesRect(canvas_)) return {};
    const Node* parent = node().parent();
    // Without a parent rect the result is empty, so stretching anchors add nothing and size()
    // equals sizeDelta.
    if (auto* prt = rectOfNode(parent)) return prt->rect();
    return {};
}

Vec2 RectTransform::size() const {
    if (drivesRect(canvas_)) {
        Engine* e = engine();
        return e ? Canvas::designSize(*e) : sizeDelta_;
    }
    Vec2 s = sizeDelta_;
    if (anchorMin_.x != anchorMax_.x || anchorMin_.y != anchorMax_.y) {
        Rect pr = parentRect();
        // With a parent 800 wide, anchors 0.25 to 0.75 and sizeDelta.x -20, the width is 800 * 0.5
        // - 20 = 380.
        if (anchorMin_.x != anchorMax_.x) s.x += pr.w * (anchorMax_.x - anchorMin_.x);
        if (anchorMin_.y != anchorMax_.y) s.y += pr.h * (anchorMax_.y - anchorMin_.y);
    }
    return s;
}

// The inverse of size(): asking for width 380 in that 800 wide parent stores -20. The result fits
// the present anchors and parent size; a later change of either changes the size on a stretched
// axis.
void RectTransform::setSize(Vec2 want) {
    Vec2 d = want;
    if (anchorMin_.x != anchorMax_.x || anchorMin_.y != anchorMax_.y) {
        Rect pr = parentRect();
        if (anchorMin_.x != anchorMax_.x) d.x -= pr.w * (anchorMax_.x - anchorMin_.x);
        if (anchorMin_.y != anchorMax_.y) d.y -= pr.h * (anchorMax_.y - anchorMin_.y);
    }
    setSizeDelta(d);
}

Rect RectTransform::rect() const {
    Vec2 s = size();
    // Pivot (0.5, 0) and size (200, 100) give (-100, 0, 200, 100): the pivot is the local origin.
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 RectTransform::offsetMin() const {
    // Lower-left edge minus the lower-left anchor corner, both in parent space.
    Rect pr = parentRect();
    Rect r = rect();
    Vec2 ap = anchoredPosition();
    // The anchor reference point, which anchoredPosition is measured from. canvasMatrix() uses the
    // same formula, and the two must agree or the offsets would not describe where the rect is
    // drawn.
    Vec2 ref{pr.x + pr.w * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
             pr.y + pr.h * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
    Vec2 corner{pr.x + pr.w * anchorMin_.x, pr.y + pr.h * anchorMin_.y};
    return Vec2{ref.x + ap.x + r.x, ref.y + ap.y + r.y} - corner;
}

Vec2 RectTransform::offsetMax() const {
    Rect pr = parentRect();
    Rect r = rect();
    Vec2 ap = anchoredPosition();
    Vec2 ref{pr.x + pr.w * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
             pr.y + pr.h * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
    Vec2 corner{pr.x + pr.w * anchorMax_.x, pr.y + pr.h * anchorMax_.y};
    return Vec2{ref.x + ap.x + r.x + r.w, ref.y + ap.y + r.y + r.h} - corner;
}

void RectTransform::setOffsets(Vec2 offMin, Vec2 offMax) {
    // sizeDelta is the span between the offsets; the pivot sits at its fraction of that span.
    Vec2 d = offMax - offMin;
    setSizeDelta(d);
    // Offsets (10, 10) and (-30, -10) with a centred pivot give sizeDelta (-40, -20) and position
    // (10 - 20, 10 - 10) = (-10, 0). The parent rect cancels out, so it is not needed here.
    Vec2 ap{offMin.x + d.x * pivot_.x, offMin.y + d.y * pivot_.y};
    setAnchoredPosition(ap);
}

void RectTransform::stretchToParent() {
    setAnchors({0, 0}, {1, 1});
    setSizeDelta({0, 0});
    setAnchoredPosition({0, 0});
}

const Affine2& RectTransform::canvasMatrix() const {
    const Node& n = node();
    uint64_t version = n.transformVersion();
    uint64_t ep = layoutEpoch();
    // The returned reference is to the cache itself, so a later rebuild changes what a caller
    // holds; copy it to keep the value.
    if (version == matrixNodeVersion_ && ep == matrixEpoch_ && n.parent() == matrixParent_) return matrix_;
    matrixNodeVersion_ = version;
    matrixEpoch_ = ep;
    matrixParent_ = n.parent();
    if (canvas_ && canvas_->isRootCanvas()) {
        // A screen-space root defines canvas space; a world-space root maps it into the world.
        matrix_ = canvas_->renderMode() == RenderMode::WorldSpace ? n.worldMatrix() : Affine2{};
        return matrix_;
    }
    Rect pr = parentRect();
    Vec2 ref{pr.x + pr.w * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
             pr.y + pr.h * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
    Affine2 local = anchoredLocal(n, ref);
    matrix_ = n.parent() ? canvasMatrixOf(*n.parent()) * local : local;
    return matrix_;
}

// A node without a RectTransform has no cache, so its part of the chain is multiplied again on
// every call.
Affine2 RectTransform::canvasMatrixOf(const Node& n) {
    if (auto* rt = n.getComponent<RectTransform>()) return rt->canvasMatrix();
    Affine2 local = n.localMatrix();
    return n.parent() ? canvasMatrixOf(*n.parent()) * local : local;
}

Rect RectTransform::rectOf(const Node& n) {
    auto* rt = n.getComponent<RectTransform>();
    return rt ? rt->rect() : Rect{};
}

Canvas* RectTransform::canvas() const {
    for (const Node* n = &node(); n; n = n->parent()) {
        auto* rt = rectOfNode(n);
        // The registered slot is the quick way; the component search covers a canvas that is not
        // registered, such as a disabled one, or a node without a RectTransform.
        Canvas* c = rt && rt->canvas_ ? rt->canvas_ : n->getComponent<Canvas>();
        if (c) return c;
    }
    return nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* c = canvas();
    return c ? &c->rootCanvas() : nullptr;
}

Affine2 RectTransform::screenMatrix() const {
    Canvas* root = rootCanvas();
    // With no canvas up the chain there is no screen mapping to apply, and the canvas matrix is
    // returned alone.
    return root ? root->canvasToScreen() * canvasMatrix() : canvasMatrix();
}

void RectTransform::worldCorners(Vec2 out[4]) const {
    Rect r = rect();
    const Affine2& m = canvasMatrix();
    out[0] = m.apply({r.x, r.y});
    out[1] = m.apply({r.x, r.y + r.h});
    out[2] = m.apply({r.x + r.w, r.y + r.h});
    out[3] = m.apply({r.x + r.w, r.y});
}

void RectTransform::screenCorners(Vec2 out[4]) const {
    Rect r = rect();
    Affine2 m = screenMatrix();
    out[0] = m.apply({r.x, r.y});
    out[1] = m.apply({r.x, r.y + r.h});
    out[2] = m.apply({r.x + r.w, r.y + r.h});
    out[3] = m.apply({r.x + r.w, r.y});
}

Vec2 RectTransform::screenToLocal(Vec2 screenPx) const { return screenMatrix().inverse().apply(screenPx); }

Vec2 RectTransform::localToScreen(Vec2 local) const { return screenMatrix().apply(local); }

// Testing in local space keeps the rect axis-aligned there, so a rotated or scaled node is hit by
// its real shape and not by its bounding box.
bool RectTransform::containsScreenPoint(Vec2 screenPx) const { return rect().contains(screenToLocal(screenPx)); }

}  // namespace engine::ui
