/*
 * Turns the registered cameras, world renderers and canvases into a sorted draw list, and into a
 * separate list of raycast targets when input asks for one. drawFrame() sorts the cameras,
 * collects the world items, lets buildUi() walk each canvas layer and then submits everything
 * between beginFrame() and endFrame(). raycastList() runs the same walk with drawing switched off,
 * so both lists share one set of ordering, group and clipping rules. The raycast list carries the
 * number of the frame it was built in; invalidate() and endFrame() reset that stamp to force a
 * rebuild.
 */
#include "engine/ui/UiRenderer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

UiRenderer& Engine::uiRenderer() { return service<UiRenderer>(); }

bool Engine::screenshot(const std::string& pngPath) {
    // Draws right away, whether or not the backend draws every frame, so that readPixels() has a
    // current frame to read.
    uiRenderer().drawFrame();
    Image frame;
    if (!backend_->readPixels(frame) || frame.empty()) {
        Log::warn("Screenshot", "no frame to save to \"" + pngPath + "\" (does the backend draw?)");
        return false;
    }
    return savePng(frame, pngPath);
}

namespace {
// Screen-space bounding box of a local rect (x, y = top-left).
Rect screenBounds(const Affine2& m, const Rect& r) {
    // All four corners are needed because a rotation or flip can make any of them the extreme. A
    // 10 x 4 rect at the origin, mapped by (x, y) -> (-y, x), gives x from -4 to 0 and y from 0 to
    // 10, hence {-4, 0, 4, 10}.
    Vec2 p[4] = {m.apply({r.x, r.y}), m.apply({r.x, r.y + r.h}), m.apply({r.x + r.w, r.y + r.h}),
                 m.apply({r.x + r.w, r.y})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rects that do not meet give size 0 rather than a negative one: x spans 0..10 and 20..25 give x0
// = 20, x1 = 10 and width 0.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

template <class T>
void eraseValue(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

bool RaycastEntry::contains(Vec2 screenPx) const {
    // Left and top edges are inside, right and bottom edges outside, so a clip of zero width or
    // height contains no point.
    if (hasClip && !(screenPx.x >= clip.x && screenPx.x < clip.x + clip.w && screenPx.y >= clip.y &&
                     screenPx.y < clip.y + clip.h))
        return false;
    return graphic && graphic->hitTest(screenToLocal.apply(screenPx));
}

UiRenderer::UiRenderer(Engine& engine) : engine_(engine), ctx_(engine.backend()) {}

UiRenderer::~UiRenderer() = default;

void UiRenderer::shutdown() {
    // Stops later drawing and raycast rebuilds, so the pointers dropped below are not needed
    // again.
    shutDown_ = true;
    cameras_.clear();
    worldRenderers_.clear();
    canvases_.clear();
    drawList_.clear();
    raycast_.clear();
}

void UiRenderer::render() {
    if (shutDown_) return;
    if (engine_.backend().draws() || drawRequested_) {
        // Reset before drawing, so a request made during drawFrame() survives until the next
        // render().
        drawRequested_ = false;
        drawFrame();
    }
}

void UiRenderer::endFrame() {
    // Graphics in the raycast list may have died in the end-of-frame destruction that just ran.
    raycast_.clear();
    // The largest value stands for "no frame", so the next query rebuilds the list even within the
    // same frame.
    raycastFrame_ = ~uint64_t(0);
}

// ---------------------------------------------------------------- registration

void UiRenderer::addCamera(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void UiRenderer::removeCamera(Camera* c) { eraseValue(cameras_, c); }
void UiRenderer::addWorldRenderer(WorldRenderer* r) {
    if (std::find(worldRenderers_.begin(), worldRenderers_.end(), r) == worldRenderers_.end())
        worldRenderers_.push_back(r);
}
void UiRenderer::removeWorldRenderer(WorldRenderer* r) { eraseValue(worldRenderers_, r); }
void UiRenderer::addCanvas(ui::Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
    // Canvases feed the raycast list, so a change here makes it stale; cameras and world renderers
    // do not affect it.
    invalidate();
}
void UiRenderer::removeCanvas(ui::Canvas* c) {
    eraseValue(canvases_, c);
    invalidate();
}

void UiRenderer::sortCameras() {
    auto byDepth = [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); };
    // Depths are checked at each use instead of being tracked, and the sort is skipped when they
    // are already in order. Cameras of equal depth keep their registration order.
    if (!std::is_sorted(cameras_.begin(), cameras_.end(), byDepth))
        std::stable_sort(cameras_.begin(), cameras_.end(), byDepth);
}

const std::vector<Camera*>& UiRenderer::cameras() {
    sortCameras();
    return cameras_;
}

float UiRenderer::canvasScale() const { return ui::Canvas::screenScale(engine_); }

// ---------------------------------------------------------------- tree order

bool UiRenderer::treeLess(const Node* a, const Node* b) {
    // Each chain runs from the node up to its root, so back() is the root and the comparison goes
    // from the end towards the front. The chains are members to reuse their storage between
    // comparisons.
    chainA_.clear();
    chainB_.clear();
    for (const Node* n = a; n; n = n->parent()) chainA_.push_back(n);
    for (const Node* n = b; n; n = n->parent()) chainB_.push_back(n);
    // Nodes in different trees have no common ancestor to compare under; the scene's tree comes
    // first, matching the order in which collectWorld() indexes the roots.
    if (chainA_.back() != chainB_.back()) return chainA_.back() == &engine_.scene();
    std::size_t i = chainA_.size(), j = chainB_.size();
    while (i > 0 && j > 0 && chainA_[i - 1] == chainB_[j - 1]) {
        --i;
        --j;
    }
    if (i == 0) return j > 0;  // a is an ancestor of b (or the same node)
    if (j == 0) return false;
    // Both entries are now children of the same parent. For root/P/x and root/P/y/z the loop
    // passes root and P, leaving i = 1 and j = 2, so x is compared with y.
    return chainA_[i - 1]->siblingIndex() < chainB_[j - 1]->siblingIndex();
}

void UiRenderer::indexTree(Node& node) {
    if (!node.activeInHierarchy()) return;
    // Only nodes seeded by collectWorld() get a number, which keeps the map as small as the set of
    // renderers. Parents are numbered before their children.
    if (auto it = treeIndex_.find(&node); it != treeIndex_.end()) it->second = treeCounter_++;
    for (auto& ch : node.children()) indexTree(*ch);
}

// ---------------------------------------------------------------- world

void UiRenderer::collectWorld() {
    worldOrder_.clear();
    if (worldRenderers_.empty()) return;
    treeIndex_.clear();
    // Seeded with 0, which remains for nodes the walk does not reach; reached ones count from 1.
    for (WorldRenderer* r : worldRenderers_) treeIndex_[&r->node()] = 0;
    treeCounter_ = 1;
    indexTree(engine_.scene());
    indexTree(engine_.persistentRoot());
    for (WorldRenderer* r : worldRenderers_)
        worldOrder_.push_back({r, r->node().position().z, treeIndex_[&r->node()]});
    // Farther (larger z) draws first, as with a camera looking down +z.
    std::stable_sort(worldOrder_.begin(), worldOrder_.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.renderer->sortingOrder() != b.renderer->sortingOrder())
            return a.renderer->sortingOrder() < b.renderer->sortingOrder();
        if (a.z != b.z) return a.z > b.z;
        return a.treeIndex < b.treeIndex;
    });
}

// ---------------------------------------------------------------- UI

void UiRenderer::collectLayers() {
    layers_.clear();
    for (ui::Canvas* c : canvases_) {
        if (!c->isActiveAndEnabled() || !c->startsLayer()) continue;
        // The order is stored with the layer, so sorting and the raycast entries use the same
        // value.
        layers_.push_back({c, c->effectiveSortingOrder()});
    }
    std::stable_sort(layers_.begin(), layers_.end(), [this](const Layer& a, const Layer& b) {
        if (a.order != b.order) return a.order < b.order;
        return treeLess(&a.canvas->node(), &b.canvas->node());
    });
}

void UiRenderer::inheritedState(ui::Canvas& canvas, WalkState& st) {
    // A nested layer still takes the groups and masks above it.
    const Node* parent = canvas.node().parent();
    if (!parent || canvas.isRootCanvas()) return;
    // These start at the parent because walk() applies the group on the canvas's own node;
    // including it here would count its alpha twice.
    st.alpha = ui::CanvasGroup::alphaOf(*parent);
    st.interactable = ui::CanvasGroup::interactableOf(*parent);
    st.blocks = ui::CanvasGroup::blocksRaycastsOf(*parent);
    for (const Node* n = parent; n; n = n->parent()) {
        auto* rt = n->getComponent<ui::RectTransform>();
        if (!rt) continue;
        if (rt->rectMask()) {
            // Relies on canvasToScreen having been set by buildUi() beforehand.
            Rect r = screenBounds(st.canvasToScreen * rt->canvasMatrix(), rt->rect());
            st.clip = st.hasClip ? intersect(st.clip, r) : r;
            st.hasClip = true;
        }
        // Checked after the mask, so a mask on the root canvas's own node still counts.
        if (rt->ownCanvas() && rt->ownCanvas()->isRootCanvas()) break;
    }
}

void UiRenderer::buildUi(bool forDraw, bool forRaycast) {
    collectLayers();
    if (forRaycast) raycast_.clear();
    for (const Layer& layer : layers_) {
        WalkState st;
        st.canvasToScreen = layer.canvas->canvasToScreen();
        inheritedState(*layer.canvas, st);
        // Inherited clips are added before the walk, so that the layer's first graphic can already
        // refer to the index; -1 means unclipped.
        if (st.hasClip && forDraw) st.clipIndex = drawList_.addClip(st.clip);
        walk(layer.canvas->node(), st, layer, forDraw, forRaycast);
    }
    if (forRaycast) raycastFrame_ = engine_.frameCount();
}

// st is passed by value: what a node changes reaches its descendants but not its siblings.
void UiRenderer::walk(Node& node, WalkState st, const Layer& layer, bool forDraw, bool forRaycast) {
    if (!node.activeInHierarchy()) return;
    if (auto* rt = node.getComponent<ui::RectTransform>()) {
        ui::Canvas* own = rt->ownCanvas();
        if (own && own != layer.canvas && own->startsLayer()) return;  // drawn as its own layer
        if (ui::CanvasGroup* g = rt->canvasGroup()) {
            // Ignoring parents replaces the inherited values, otherwise they combine: a parent
            // alpha of 0.5 and an own alpha of 0.4 give 0.4 or 0.2. The clip is kept in both
            // cases.
            if (g->ignoreParentGroups()) {
                st.alpha = g->alpha();
                st.interactable = g->interactable();
                st.blocks = g->blocksRaycasts();
            } else {
                st.alpha *= g->alpha();
                st.interactable = st.interactable && g->interactable();
                st.blocks = st.blocks && g->blocksRaycasts();
            }
        }
        ui::Graphic* gr = rt->graphic();
        bool masks = rt->rectMask() != nullptr;
        if (gr || masks) {
            Affine2 m = st.canvasToScreen * rt->canvasMatrix();
            if (gr) {
                // A graphic with zero alpha is not drawn, but it can still enter the raycast list
                // below.
                if (forDraw && st.alpha > 0) drawList_.add({gr, nullptr, false, {}, m, st.alpha, st.clipIndex});
                if (forRaycast && st.blocks && gr->raycastTarget()) {
                    RaycastEntry e;
                    e.graphic = gr;
                    e.node = &node;
                    e.canvas = layer.canvas;
                    Rect r = rt->rect();
                    e.quad[0] = m.apply({r.x, r.y});
                    e.quad[1] = m.apply({r.x, r.y + r.h});
                    e.quad[2] = m.apply({r.x + r.w, r.y + r.h});
                    e.quad[3] = m.apply({r.x + r.w, r.y});
                    e.screenToLocal = m.inverse();
                    e.hasClip = st.hasClip;
                    e.clip = st.clip;
                    e.interactable = st.interactable;
                    e.sortingOrder = layer.order;
                    raycast_.push_back(e);
                }
            }
            // Applied after the node's own graphic was added, so a mask clips the descendants and
            // not the graphic beside it.
            if (masks) {
                Rect r = screenBounds(m, rt->rect());
                st.clip = st.hasClip ? intersect(st.clip, r) : r;
                st.hasClip = true;
                if (forDraw) st.clipIndex = drawList_.addClip(st.clip);
            }
        }
    }
    const auto& children = node.children();
    for (std::size_t i = 0; i < children.size(); ++i) walk(*children[i], st, layer, forDraw, forRaycast);
}

const std::vector<RaycastEntry>& UiRenderer::raycastList() {
    if (raycastFrame_ != engine_.frameCount() && !shutDown_) buildUi(false, true);
    return raycast_;
}

void UiRenderer::raycast(Vec2 screenPx, std::vector<const RaycastEntry*>& hits) {
    hits.clear();
    const auto& list = raycastList();
    // Walked backwards because the list is in paint order. The results point into raycast_ and go
    // stale once it is rebuilt or cleared.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->contains(screenPx)) hits.push_back(&*it);
}

// ---------------------------------------------------------------- drawing

void UiRenderer::drawFrame() {
    if (shutDown_) return;
    Backend& backend = engine_.backend();
    sortCameras();
    Color clear = Color::black();
    // The first camera in depth order with a solid colour supplies the clear colour; without one
    // it stays black.
    for (Camera* c : cameras_)
        if (c->clearFlags() == CameraClear::SolidColor) {
            clear = c->backgroundColor();
            break;
        }
    // Emptied here rather than after submit(), so lastDrawList() can still show the finished
    // frame.
    drawList_.clear();
    collectWorld();
    bool first = true;
    for (Camera* cam : cameras_) {
        // A later solid-colour camera fills over what the earlier cameras drew, as an item in the
        // list, since beginFrame() clears only once.
        if (!first && cam->clearFlags() == CameraClear::SolidColor)
            drawList_.add({nullptr, nullptr, true, cam->backgroundColor(), {}, 1, -1});
        first = false;
        // The world order does not depend on the camera, so the items collected once are reused
        // and only the view matrix differs.
        Affine2 view = cam->worldToScreenMatrix();
        for (const WorldItem& w : worldOrder_)
            drawList_.add({nullptr, w.renderer, false, {}, view * w.renderer->node().worldMatrix(), 1, -1});
    }
    // The raycast list is built when input asks for it, not with every drawn frame.
    buildUi(true, false);
    backend.beginFrame(clear);
    drawList_.submit(ctx_);
    backend.endFrame();
    ++framesDrawn_;
}

}  // namespace engine
