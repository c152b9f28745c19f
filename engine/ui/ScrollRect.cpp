/*
 * Moves a content rect inside a viewport for drags, wheel steps, scrollbars and direct calls, and
 * corrects it at the edges as the movement type asks. Pointer handlers write the content's
 * anchored position at once; lateUpdate then springs or glides it, measures the drag speed,
 * refreshes the bars and sends onValueChanged. Both rest on bounds, which measures view and
 * content in viewport space, and on offsetFor, which turns those boxes into a correction. The prev
 * fields hold what lateUpdate last reported, and clearing hasPrev_ forces a silent refresh.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine::ui {
namespace {

float& along(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Resistance to pulling content past the edge: the further out, the less it follows.
float rubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result approaches viewSize but never reaches it, and keeps the sign of overStretch. With
    // a view of 100, a pull of 20 gives about 9.9 and a pull of 100 about 35.5.
    float s = (1 - 1 / (std::abs(overStretch) * 0.55f / viewSize + 1)) * viewSize;
    return overStretch < 0 ? -s : s;
}

// Critically damped spring towards target; velocity is carried between calls.
float springTo(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0) == (out > target)) {
        // Also reached when current already equals target and out has not passed it, so a spring
        // at rest drops its leftover speed.
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

// Copies settings and node references only. Speed, drag state and listener handles start fresh, so
// the copy's unhookScrollbars cannot remove listeners that belong to the source. The references
// still name the source's nodes until remapAfterClone replaces them.
ScrollRect::ScrollRect(const ScrollRect& o)
    : Cloneable(o),
      content_(o.content_),
      viewport_(o.viewport_),
      hBar_(o.hBar_),
      vBar_(o.vBar_),
      horizontal_(o.horizontal_),
      vertical_(o.vertical_),
      movement_(o.movement_),
      elasticity_(o.elasticity_),
      inertia_(o.inertia_),
      deceleration_(o.deceleration_),
      sensitivity_(o.sensitivity_) {}

Node* ScrollRect::viewport() const {
    Node* v = viewport_.get();
    return v ? v : &node();
}

RectTransform* ScrollRect::contentRect() const {
    Node* c = content_.get();
    return c ? c->getComponent<RectTransform>() : nullptr;
}

RectTransform* ScrollRect::viewRect() const { return viewport()->getComponent<RectTransform>(); }

Scrollbar* ScrollRect::horizontalScrollbar() const {
    Node* n = hBar_.get();
    return n ? n->getComponent<Scrollbar>() : nullptr;
}

Scrollbar* ScrollRect::verticalScrollbar() const {
    Node* n = vBar_.get();
    return n ? n->getComponent<Scrollbar>() : nullptr;
}

void ScrollRect::setHorizontalScrollbar(Scrollbar* bar) {
    // Takes the listeners off both bars, because hookScrollbars adds both again; without this the
    // vertical bar would end up with two. An inactive rect stays unhooked until onEnable.
    unhookScrollbars();
    hBar_ = bar ? NodeRef(&bar->node()) : NodeRef();
    if (isActiveAndEnabled()) hookScrollbars();
    hasPrev_ = false;  // the new bar is brought up to date at the next lateUpdate
}

void ScrollRect::setVerticalScrollbar(Scrollbar* bar) {
    unhookScrollbars();
    vBar_ = bar ? NodeRef(&bar->node()) : NodeRef();
    if (isActiveAndEnabled()) hookScrollbars();
    hasPrev_ = false;  // the new bar is brought up to date at the next lateUpdate
}

void ScrollRect::hookScrollbars() {
    // A bar moved by the user moves the content; a bar we update ourselves must not echo back.
    if (Scrollbar* h = horizontalScrollbar()) {
        hHook_ = h->onValueChanged.add([this](float v) {
            if (!updatingBars_) setNormalized(v, 0);
        });
        // The node is remembered apart from hBar_, so the listener can still be found after hBar_
        // has been pointed elsewhere.
        hooked_[0] = &h->node();
    }
    if (Scrollbar* v = verticalScrollbar()) {
        vHook_ = v->onValueChanged.add([this](float value) {
            if (!updatingBars_) setNormalized(value, 1);
        });
        hooked_[1] = &v->node();
    }
}

void ScrollRect::unhookScrollbars() {
    if (Node* n = hooked_[0].get())
        if (auto* bar = n->getComponent<Scrollbar>()) bar->onValueChanged.remove(hHook_);
    if (Node* n = hooked_[1].get())
        if (auto* bar = n->getComponent<Scrollbar>()) bar->onValueChanged.remove(vHook_);
    hooked_[0] = hooked_[1] = {};
    hHook_ = vHook_ = {};
}

void ScrollRect::onEnable() {
    // Makes the next lateUpdate bring the bars up to date without sending onValueChanged, and
    // keeps it from measuring a speed against a stale position.
    hasPrev_ = false;
    hookScrollbars();
}

void ScrollRect::onDisable() {
    unhookScrollbars();
    // A drag cut off by disabling must not resume: onDrag does nothing until a new onBeginDrag
    // sets this again.
    dragging_ = false;
    scrolling_ = false;
    velocity_ = {};
}

void ScrollRect::bounds(Bounds& view, Bounds& content) const {
    view = {};
    content = {};
    RectTransform* vr = viewRect();
    RectTransform* cr = contentRect();
    if (!vr) return;
    Rect v = vr->rect();
    view = {{v.x, v.y}, {v.x + v.w, v.y + v.h}};
    if (!cr) return;
    // Content corners, through canvas space, into the viewport's space.
    Affine2 toView = vr->canvasMatrix().inverse() * cr->canvasMatrix();
    Rect c = cr->rect();
    // All four corners are needed because the content may be rotated or mirrored relative to the
    // view; the result is the axis-aligned box around them.
    Vec2 corners[4] = {{c.x, c.y}, {c.x, c.y + c.h}, {c.x + c.w, c.y + c.h}, {c.x + c.w, c.y}};
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-lo.x, -lo.y};
    for (Vec2 p : corners) {
        Vec2 q = toView.apply(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // Content smaller than the view scrolls as if it were the view's size, placed by its pivot.
    Vec2 pivot = cr->pivot();
    for (int a = 0; a < 2; ++a) {
        float excess = along(view.size(), a) - (along(hi, a) - along(lo, a));
        if (excess > 0) {
            // Growth is shared out by the pivot, so the pivot's edge stays put. With a view of 100
            // and content at 0..40, pivot 0 gives a centre of 20 + 30 = 50 and a box of 0..100;
            // pivot 1 gives -10 and a box of -60..40.
            float centre = (along(lo, a) + along(hi, a)) * 0.5f - excess * (along(pivot, a) - 0.5f);
            float half = along(view.size(), a) * 0.5f;
            along(lo, a) = centre - half;
            along(hi, a) = centre + half;
        }
    }
    content = {lo, hi};
}

Vec2 ScrollRect::offsetFor(Vec2 delta, const Bounds& view, const Bounds& content) const {
    Vec2 offset;
    if (movement_ == MovementType::Unrestricted) return offset;
    if (horizontal_) {
        float lo = content.min.x + delta.x, hi = content.max.x + delta.x;
        // A negative loGap or a positive hiGap means empty space inside that edge. With a view of
        // 0..100 and content of 0..300 moved by +20, loGap is -20, which is the move that closes
        // the gap. The 0.001 tolerance keeps rounding errors from counting as one.
        float loGap = view.min.x - lo, hiGap = view.max.x - hi;
        if (loGap < -0.001f)
            offset.x = loGap;
        else if (hiGap > 0.001f)
            offset.x = hiGap;
    }
    if (vertical_) {
        float lo = content.min.y + delta.y, hi = content.max.y + delta.y;
        float loGap = view.min.y - lo, hiGap = view.max.y - hi;
        // Vertical lists start at the top, so a gap above wins.
        if (hiGap > 0.001f)
            offset.y = hiGap;
        else if (loGap < -0.001f)
            offset.y = loGap;
    }
    return offset;
}

void ScrollRect::setContentPosition(Vec2 position) {
    RectTransform* cr = contentRect();
    if (!cr) return;
    Vec2 now = cr->anchoredPosition();
    // An axis with scrolling turned off keeps its place, whatever the caller worked out for it.
    if (!horizontal_) position.x = now.x;
    if (!vertical_) position.y = now.y;
    if (!(position == now)) cr->setAnchoredPosition(position);
}

float ScrollRect::normalizedAlong(int a) const {
    Bounds view, content;
    bounds(view, content);
    float hidden = along(content.size(), a) - along(view.size(), a);
    // With nothing hidden there is no range to divide by, so the answer is just one end or the
    // other.
    if (hidden <= 0.001f) return along(view.min, a) > along(content.min, a) + 0.001f ? 1.f : 0.f;
    // With a view of 0..100 and content of -50..250, 200 units are hidden and the result is 50 /
    // 200 = 0.25. It is not clamped, so content pulled past an edge reads below 0 or above 1.
    return (along(view.min, a) - along(content.min, a)) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return normalizedAlong(0); }
float ScrollRect::verticalNormalizedPosition() const { return normalizedAlong(1); }

void ScrollRect::setNormalizedPosition(Vec2 p) {
    setNormalized(p.x, 0);
    setNormalized(p.y, 1);
}

void ScrollRect::setNormalized(float value, int a) {
    RectTransform* cr = contentRect();
    if (!cr || !std::isfinite(value)) return;
    Bounds view, content;
    bounds(view, content);
    float hidden = along(content.size(), a) - along(view.size(), a);
    // The inverse of normalizedAlong: value 0.25 with 200 units hidden puts the content's low edge
    // 50 below the view's. The distance to that edge is then added to the anchored position, which
    // relies on both using the same units.
    float wantedMin = along(view.min, a) - value * hidden;
    Vec2 pos = cr->anchoredPosition();
    float target = along(pos, a) + wantedMin - along(content.min, a);
    if (std::abs(target - along(pos, a)) > 0.01f) {
        along(pos, a) = target;
        // Written directly instead of through setContentPosition, so this also moves an axis whose
        // scrolling is turned off.
        cr->setAnchoredPosition(pos);
        // Otherwise leftover inertia would carry the content away from the requested place.
        along(velocity_, a) = 0;
    }
}

void ScrollRect::updateScrollbars(Vec2 offset, const Bounds& view, const Bounds& content) {
    // setValue calls the bar's listeners before it returns, ours included. The bar clamps and
    // snaps its value, so an echo would drag overstretched content back to the edge.
    updatingBars_ = true;
    if (Scrollbar* h = horizontalScrollbar()) {
        float w = content.size().x;
        // The handle shrinks while the content is pulled past an edge: a view of 100 over content
        // of 400 gives 0.25, and with a pull of 20 it gives 80 / 400 = 0.2.
        h->setSize(w > 0 ? std::clamp((view.size().x - std::abs(offset.x)) / w, 0.f, 1.f) : 1.f);
        h->setValue(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = verticalScrollbar()) {
        float hgt = content.size().y;
        v->setSize(hgt > 0 ? std::clamp((view.size().y - std::abs(offset.y)) / hgt, 0.f, 1.f) : 1.f);
        v->setValue(verticalNormalizedPosition());
    }
    updatingBars_ = false;
}

// ---------------------------------------------------------------- pointer

void ScrollRect::onInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    velocity_ = {};  // a finger on moving content stops it
}

void ScrollRect::onBeginDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled()) return;
    RectTransform* vr = viewRect();
    RectTransform* cr = contentRect();
    if (!vr || !cr) return;
    // From the press, not from where the threshold was crossed: the content stays under the finger.
    cursorStart_ = vr->screenToLocal(e.pressPosition);
    contentStart_ = cr->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerButton::Left || !isActiveAndEnabled()) return;
    RectTransform* vr = viewRect();
    RectTransform* cr = contentRect();
    if (!vr || !cr) return;
    Vec2 cursor = vr->screenToLocal(e.position);
    // Worked out from the start of the drag, not from the last event, so the resistance applied
    // below does not build up from one event to the next.
    Vec2 position = contentStart_ + (cursor - cursorStart_);
    Bounds view, content;
    bounds(view, content);
    // The boxes were measured at the current position, so the delta has to be relative to that and
    // not to contentStart_.
    Vec2 offset = offsetFor(position - cr->anchoredPosition(), view, content);
    position = position + offset;
    if (movement_ == MovementType::Elastic) {
        // Adding the offset has put the content exactly on the edge; this lets part of the pull
        // through again. For 20 past the edge of a view of 100, offset is -20 and the content ends
        // about 9.9 past it.
        if (offset.x != 0) position.x -= rubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, view.size().y);
    }
    setContentPosition(position);
}

void ScrollRect::onEndDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // velocity_ is left alone: it holds the speed lateUpdate measured during the drag, and inertia
    // goes on from it.
    dragging_ = false;
}

void ScrollRect::onScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    RectTransform* cr = contentRect();
    if (!cr) return;
    // Wheel away from the user (y > 0) shows what is above: the content moves down.
    Vec2 delta{e.scrollDelta.x, -e.scrollDelta.y};
    if (vertical_ && !horizontal_) {
        // With one scrolling axis, the stronger wheel direction drives it, so a sideways wheel
        // also scrolls a vertical list.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Makes the spring in the next lateUpdate three times slower, so it does not fight the wheel.
    scrolling_ = true;
    Vec2 position = cr->anchoredPosition() + delta * sensitivity_;
    // Elastic content may overshoot here, and lateUpdate springs it back.
    if (movement_ == MovementType::Clamped) {
        Bounds view, content;
        bounds(view, content);
        position = position + offsetFor(position - cr->anchoredPosition(), view, content);
    }
    setContentPosition(position);
}

// ---------------------------------------------------------------- motion

void ScrollRect::lateUpdate(double dtd) {
    RectTransform* cr = contentRect();
    if (!cr) return;
    float dt = float(dtd);
    Bounds view, content;
    bounds(view, content);
    Vec2 offset = offsetFor({}, view, content);
    if (!dragging_ && dt > 0 && (!(offset == Vec2()) || !(velocity_ == Vec2()))) {
        Vec2 position = cr->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            float& v = along(velocity_, a);
            // Each axis is handled alone: one may spring back while the other still glides. The
            // spring goes first, so inertia does not push content further out.
            if (movement_ == MovementType::Elastic && along(offset, a) != 0) {
                float from = along(position, a);
                float smooth = scrolling_ ? elasticity_ * 3 : elasticity_;
                along(position, a) = springTo(from, from + along(offset, a), v, smooth, dt);
                if (std::abs(v) < 1) v = 0;
            } else if (inertia_) {
                // Raising the rate to the power dt makes the decay independent of frame rate: at
                // 0.135, a speed of 1000 falls to about 367 after half a second, however many
                // frames that took.
                v *= std::pow(deceleration_, dt);
                // The decay never reaches zero by itself, so speeds under one unit per second are
                // cut off to let the motion end.
                if (std::abs(v) < 1) v = 0;
                along(position, a) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movement_ == MovementType::Clamped) {
            Vec2 back = offsetFor(position - cr->anchoredPosition(), view, content);
            position = position + back;
            // Stopped by an edge: no speed left into it.
            if (back.x != 0) velocity_.x = 0;
            if (back.y != 0) velocity_.y = 0;
        }
        setContentPosition(position);
        // The content may have moved, and the comparison and the bars below need its new box.
        bounds(view, content);
    }
    // Has to run before prevPosition_ is updated below. The speed is blended in, by 0.2 for a
    // frame of 0.02 s, so one uneven frame does not decide the release speed; holding still makes
    // it fade.
    if (dragging_ && inertia_ && dt > 0 && hasPrev_) {
        Vec2 moved = cr->anchoredPosition() - prevPosition_;
        Vec2 speed = moved * (1 / dt);
        float k = std::min(1.f, dt * 10);
        velocity_ = {lerp(velocity_.x, speed.x, k), lerp(velocity_.y, speed.y, k)};
    }
    if (!hasPrev_ || !(view == prevView_) || !(content == prevContent_) || !(cr->anchoredPosition() == prevPosition_)) {
        updateScrollbars(offsetFor({}, view, content), view, content);
        // The boxes stored below were measured before this call, so if a listener moves the
        // content, the next pass sees a difference and reports again.
        if (hasPrev_) onValueChanged.invoke(normalizedPosition());
        prevPosition_ = cr->anchoredPosition();
        prevView_ = view;
        prevContent_ = content;
        hasPrev_ = true;
    }
    scrolling_ = false;
}

// hookScrollbars binds to whichever bars these references name when it runs, so the remap has to
// come before the clone hooks its listeners.
void ScrollRect::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    content_ = Node::counterpart(sourceRoot, cloneRoot, content_.get());
    viewport_ = Node::counterpart(sourceRoot, cloneRoot, viewport_.get());
    hBar_ = Node::counterpart(sourceRoot, cloneRoot, hBar_.get());
    vBar_ = Node::counterpart(sourceRoot, cloneRoot, vBar_.get());
}

}  // namespace engine::ui
