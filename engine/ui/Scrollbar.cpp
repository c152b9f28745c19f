/*
 * Turns presses and drags into a value from 0 to 1 and shows it by setting the handle's anchors
 * within its parent. Changes of value go through set, which snaps, redraws and then notifies; size
 * and direction only affect the drawing and the pointer arithmetic. A drag relies on grabOffset_
 * from onBeginDrag, measured in the same space that updateDrag works in.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/input/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
float& barAlong(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

float Scrollbar::snapped(float v) const {
    // Clamping would let NaN through, and NaN never equals value_, so set would notify every time.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, 0.f, 1.f);
    // Five steps give stops at 0, 0.25, 0.5, 0.75 and 1, so 0.6 becomes round(2.4) / 4 = 0.5. With
    // 0 or 1 steps the value stays continuous.
    if (steps_ > 1) v = std::round(v * float(steps_ - 1)) / float(steps_ - 1);
    return v;
}

void Scrollbar::set(float v, bool notify) {
    float s = snapped(v);
    if (s == value_) return;
    value_ = s;
    // The handle is moved first, so listeners find it matching the new value.
    updateVisuals();
    if (notify) onValueChanged.invoke(value_);
}

void Scrollbar::setValue(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::setSize(float s) {
    size_ = std::isfinite(s) ? std::clamp(s, 0.f, 1.f) : 0.f;
    updateVisuals();
}

void Scrollbar::setNumberOfSteps(int steps) {
    steps_ = std::max(0, steps);
    set(value_, true);
    updateVisuals();
}

void Scrollbar::setDirection(ScrollbarDirection d) {
    direction_ = d;
    updateVisuals();
}

void Scrollbar::setHandleRect(Node* node) {
    handle_ = node;
    updateVisuals();
}

void Scrollbar::onEnable() {
    Selectable::onEnable();
    updateVisuals();
}

void Scrollbar::updateVisuals() {
    Node* h = handle_.get();
    auto* rt = h ? h->getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    int a = axis();
    // The handle can only travel over what it does not cover. Value 0.25 with size 0.2 gives 0.2,
    // so the handle spans 0.2..0.4, or 0.6..0.8 when reversed.
    float movement = value_ * (1 - size_);
    Vec2 lo{0, 0}, hi{1, 1};
    if (reversed()) {
        barAlong(lo, a) = 1 - movement - size_;
        barAlong(hi, a) = 1 - movement;
    } else {
        barAlong(lo, a) = movement;
        barAlong(hi, a) = movement + size_;
    }
    rt->setAnchors(lo, hi);
}

// The parent's rect is the track, since the handle's anchors are fractions of it.
RectTransform* Scrollbar::handleArea() const {
    Node* h = handle_.get();
    if (h && h->parent())
        if (auto* rt = h->parent()->getComponent<RectTransform>()) return rt;
    return nullptr;
}

bool Scrollbar::mayDrag(const PointerEventData& e) const {
    return e.button == PointerButton::Left && isActiveAndEnabled() && isInteractable();
}

void Scrollbar::updateDrag(const PointerEventData& e) {
    RectTransform* area = handleArea();
    Node* h = handle_.get();
    auto* hrt = h ? h->getComponent<RectTransform>() : nullptr;
    if (!area || !hrt) return;
    int a = axis();
    Rect r = area->rect();
    float length = a == 0 ? r.w : r.h;
    float travel = length * (1 - size_);
    // A handle that fills the track has nowhere to go, and the division below needs a positive
    // travel.
    if (travel <= 0) return;
    // Where the handle's low edge would be, relative to the bar's low edge.
    Vec2 local = area->screenToLocal(e.position) - grabOffset_;
    float handleLength = length * size_;
    // For a track of 200 and size 0.2, the handle is 40 long and travels 160; a centre at 100
    // gives a low edge of 80 and t = 0.5.
    float low = (a == 0 ? local.x - r.x : local.y - r.y) - handleLength * 0.5f;
    float t = std::clamp(low / travel, 0.f, 1.f);
    setValue(reversed() ? 1 - t : t);
}

void Scrollbar::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (!mayDrag(e)) return;
    Node* h = handle_.get();
    auto* hrt = h ? h->getComponent<RectTransform>() : nullptr;
    if (!hrt || hrt->containsScreenPoint(e.position)) return;
    // Beside the handle: a page towards the press.
    Vec2 local = hrt->screenToLocal(e.position);
    Rect hr = hrt->rect();
    float fromCentre = axis() == 0 ? local.x - (hr.x + hr.w * 0.5f) : local.y - (hr.y + hr.h * 0.5f);
    float page = fromCentre < 0 ? -size_ : size_;
    // The press is judged in screen direction, so a reversed bar flips the sign. Going past either
    // end is clamped by set.
    setValue(value_ + (reversed() ? -page : page));
}

void Scrollbar::onBeginDrag(PointerEventData& e) {
    if (!mayDrag(e)) return;
    // Stays zero when the drag starts beside the handle, which then centres itself on the pointer.
    grabOffset_ = {};
    Node* h = handle_.get();
    auto* hrt = h ? h->getComponent<RectTransform>() : nullptr;
    RectTransform* area = handleArea();
    if (hrt && area && hrt->containsScreenPoint(e.pressPosition)) {
        Rect hr = hrt->rect();
        // The handle has its own local space, so its centre goes through screen space into the
        // track's, where updateDrag subtracts the offset.
        Vec2 centre = area->screenToLocal(hrt->localToScreen({hr.x + hr.w * 0.5f, hr.y + hr.h * 0.5f}));
        grabOffset_ = area->screenToLocal(e.pressPosition) - centre;
    }
}

void Scrollbar::onDrag(PointerEventData& e) {
    if (!mayDrag(e)) return;
    updateDrag(e);
}

void Scrollbar::onInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    Selectable::remapAfterClone(sourceRoot, cloneRoot);
    handle_ = Node::counterpart(sourceRoot, cloneRoot, handle_.get());
}

}  // namespace engine::ui
