/*
 * Turns presses and drags along one axis into a clamped number, and shows it by moving the anchors
 * of a fill node and a handle node. Pointer input goes through updateDrag(), which turns a screen
 * position into a 0..1 fraction for setNormalizedValue(). Value changes end in set(), which
 * stores, redraws and then notifies. New limits take the same path, and grabOffset_ links a press
 * to the drags after it.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/PointerEventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
float& sliderAlong(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void Slider::setMinValue(float v) {
    if (min_ == v) return;
    min_ = v;
    set(value_, true);
    // Needed even when set() found the value unchanged, because the fraction still moves: value 5
    // goes from 0.5 in 0..10 to 0.375 in 2..10.
    updateVisuals();
}

void Slider::setMaxValue(float v) {
    if (max_ == v) return;
    max_ = v;
    set(value_, true);
    updateVisuals();
}

void Slider::setWholeNumbers(bool whole) {
    if (whole_ == whole) return;
    whole_ = whole;
    set(value_, true);
    updateVisuals();
}

void Slider::setDirection(SliderDirection d) {
    direction_ = d;
    updateVisuals();
}

float Slider::clampValue(float v) const {
    // min_ may be above max_, so the bounds are ordered first, as std::clamp requires. NaN and
    // infinities become the lower bound.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    float c = clampValue(v);
    if (c == value_) return;
    value_ = c;
    updateVisuals();
    // Last, so that a listener reading the slider finds the new value and visuals already in
    // place.
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: with min 10 and max 0, value 10
    // gives 0 and value 0 gives 1.
    if (max_ == min_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::setNormalizedValue(float t) { setValue(lerp(min_, max_, std::clamp(t, 0.f, 1.f))); }

void Slider::setFillRect(Node* node) {
    fill_ = node;
    updateVisuals();
}

void Slider::setHandleRect(Node* node) {
    handle_ = node;
    updateVisuals();
}

void Slider::onEnable() {
    Selectable::onEnable();
    set(value_, false);
    // set() returns early when the value is already valid, so the visuals are brought up to date
    // separately.
    updateVisuals();
}

void Slider::updateVisuals() {
    int a = axis();
    float t = normalizedValue();
    if (Node* f = fill_.get()) {
        Vec2 lo{0, 0}, hi{1, 1};
        auto* img = f->getComponent<Image>();
        if (img && img->type() == ImageType::Filled) {
            img->setFillAmount(t);
        } else if (reversed()) {
            // A reversed fill grows from the far edge: t = 0.25 spans 0.75..1.
            sliderAlong(lo, a) = 1 - t;
        } else {
            sliderAlong(hi, a) = t;
        }
        if (auto* rt = f->getComponent<RectTransform>()) rt->setAnchors(lo, hi);
    }
    if (Node* h = handle_.get()) {
        if (auto* rt = h->getComponent<RectTransform>()) {
            Vec2 lo{0, 0}, hi{1, 1};
            sliderAlong(lo, a) = sliderAlong(hi, a) = reversed() ? 1 - t : t;
            rt->setAnchors(lo, hi);
        }
    }
}

RectTransform* Slider::dragArea() const {
    for (const NodeRef* ref : {&handle_, &fill_})
        if (Node* n = ref->get(); n && n->parent())
            if (auto* rt = n->parent()->getComponent<RectTransform>()) return rt;
    return node().getComponent<RectTransform>();
}

void Slider::updateDrag(const PointerEventData& e) {
    RectTransform* area = dragArea();
    if (!area) return;
    Rect r = area->rect();
    int a = axis();
    float length = a == 0 ? r.w : r.h;
    if (length <= 0) return;
    Vec2 local = area->screenToLocal(e.position) - grabOffset_;
    float start = a == 0 ? r.x : r.y;
    // With a rect starting at -50 and 100 long, a corrected pointer at 5 gives (5 + 50) / 100 =
    // 0.55.
    float t = std::clamp((sliderAlong(local, a) - start) / length, 0.f, 1.f);
    setNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (e.button != PointerButton::Left || !isInteractable()) return;
    // Cleared at each press, so a press on the track drags with no leftover offset. A press on the
    // handle only records the offset; the value stays put until a drag.
    grabOffset_ = {};
    Node* h = handle_.get();
    auto* hrt = h ? h->getComponent<RectTransform>() : nullptr;
    if (hrt && h->activeInHierarchy() && hrt->containsScreenPoint(e.position)) {
        // Keep the grab point: the handle's centre is where the value is.
        Vec2 inHandle = hrt->screenToLocal(e.position);
        Rect hr = hrt->rect();
        Vec2 centre{hr.x + hr.w * 0.5f, hr.y + hr.h * 0.5f};
        if (RectTransform* area = dragArea()) {
            // The offset is wanted in the drag area's units.
            Vec2 a0 = area->screenToLocal(hrt->localToScreen(centre));
            Vec2 a1 = area->screenToLocal(hrt->localToScreen(inHandle));
            grabOffset_ = a1 - a0;
        }
    } else {
        updateDrag(e);
    }
}

void Slider::onDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled() || !isInteractable()) return;
    updateDrag(e);
}

void Slider::onInitializePotentialDrag(PointerEventData& e) {
    // A slider follows the finger from the first pixel.
    e.useDragThreshold = false;
}

void Slider::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    Selectable::remapAfterClone(sourceRoot, cloneRoot);
    fill_ = Node::counterpart(sourceRoot, cloneRoot, fill_.get());
    handle_ = Node::counterpart(sourceRoot, cloneRoot, handle_.get());
}

}  // namespace engine::ui
