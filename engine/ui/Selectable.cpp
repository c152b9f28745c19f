/*
 * Tracks pointer, press and selection flags for a control and tints a graphic to match. Event
 * handlers change a flag and call evaluateState, which picks one state and either tints at once or
 * sets up a fade that update carries forward. Tints reach the graphic through applyTint, which
 * keeps the untinted colour in base_ so that they do not pile up.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/loop/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {
namespace {
Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
}  // namespace

// The running fade is not carried over: both of its ends start at the current tint. The source's
// tinted graphic is not copied either, only the fact that there was one, which remapAfterClone
// uses.
Selectable::Selectable(const Selectable& o)
    : Component(o),
      interactable_(o.interactable_),
      transition_(o.transition_),
      colors_(o.colors_),
      target_(o.target_),
      targetSet_(o.targetSet_),
      current_(o.current_),
      fadeFrom_(o.current_),
      fadeTo_(o.current_),
      base_(o.base_),
      applied_(o.applied_),
      copiedTint_(o.tinted_ != nullptr) {}

Graphic* Selectable::nodeGraphic(const Node& node) { return node.getComponent<Graphic>(); }

Graphic* Selectable::targetGraphic() const {
    // An explicit target that is null or gone means no graphic at all; the node's own graphic is
    // used only when no target was ever set.
    if (targetSet_) {
        Node* n = target_.get();
        return n ? nodeGraphic(*n) : nullptr;
    }
    return nodeGraphic(node());
}

void Selectable::setTargetGraphic(Graphic* graphic) {
    target_ = graphic ? NodeRef(&graphic->node()) : NodeRef();
    targetSet_ = true;
    if (isActiveAndEnabled()) evaluateState(true);
}

void Selectable::setInteractable(bool interactable) {
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    // A control that can no longer be used gives up the selection before its state is worked out
    // again.
    if (!interactable_ && hasSelection_)
        if (Engine* e = engine()) e->input().eventSystem().setSelected(nullptr);
    if (isActiveAndEnabled()) evaluateState();
}

bool Selectable::isInteractable() const {
    return interactable_ && enabled() && CanvasGroup::interactableOf(node());
}

void Selectable::setTransition(Transition t) {
    if (transition_ == t) return;
    // White leaves base_ unchanged in the product, so the graphic gets its untinted colour back.
    if (t == Transition::None) applyTint(Color::white());
    transition_ = t;
    if (isActiveAndEnabled()) evaluateState(true);
}

void Selectable::setColors(const ColorBlock& colors) {
    colors_ = colors;
    if (isActiveAndEnabled()) evaluateState(true);
}

void Selectable::select() {
    if (Engine* e = engine()) e->input().eventSystem().setSelected(&node());
}

SelectionState Selectable::computeState() const {
    if (!isInteractable()) return SelectionState::Disabled;
    // Tested before selection because a press also selects, which would otherwise hide the pressed
    // look. Moving off the control while holding ends Pressed, and moving back restores it.
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::tintFor(SelectionState s) const {
    Color c = colors_.normalColor;
    switch (s) {
    case SelectionState::Normal: c = colors_.normalColor; break;
    case SelectionState::Highlighted: c = colors_.highlightedColor; break;
    case SelectionState::Pressed: c = colors_.pressedColor; break;
    case SelectionState::Selected: c = colors_.selectedColor; break;
    case SelectionState::Disabled: c = colors_.disabledColor; break;
    }
    float m = colors_.colorMultiplier;
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

void Selectable::evaluateState(bool instant) {
    SelectionState s = computeState();
    bool changed = s != state_;
    // instant forces a fresh tint even in the same state, as needed after the colours or the
    // target change; onStateChanged is still sent only for a real change.
    if (!changed && !instant) return;
    state_ = s;
    if (transition_ == Transition::ColorTint) {
        // Starting from the tint now shown keeps an interrupted fade from jumping.
        fadeFrom_ = current_;
        fadeTo_ = tintFor(s);
        fadeLength_ = instant ? 0.f : std::max(0.f, colors_.fadeDuration);
        fadeElapsed_ = 0;
        if (fadeLength_ <= 0) applyTint(fadeTo_);
    }
    if (changed) onStateChanged(s);
}

void Selectable::applyTint(Color tint) {
    Graphic* g = targetGraphic();
    if (!g) return;
    // Someone else set the graphic's colour since we last tinted: that is the new base.
    if (g != tinted_ || !(g->color() == applied_)) base_ = g->color();
    tinted_ = g;
    current_ = tint;
    // Always computed from base_: a base of 0.8 with a tint of 0.5 shows 0.4, and a second tint of
    // 0.5 still shows 0.4, not 0.2. applied_ is kept so that the next call can tell our own colour
    // from an outside change.
    applied_ = multiply(base_, tint);
    if (!(g->color() == applied_)) g->setColor(applied_);
}

void Selectable::update(double dt) {
    // Polled because interactability can change without an event reaching this object, for example
    // through a CanvasGroup.
    evaluateState();
    if (transition_ != Transition::ColorTint || fadeLength_ <= 0) return;
    fadeElapsed_ += float(dt);
    float t = std::min(1.f, fadeElapsed_ / fadeLength_);
    applyTint(mix(fadeFrom_, fadeTo_, t));
    // A zero length marks the fade as finished, so later updates return early.
    if (t >= 1) fadeLength_ = 0;
}

void Selectable::onEnable() {
    if (Engine* e = engine()) e->input();  // the event system that drives us lives there
    evaluateState(true);
}

void Selectable::onDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
    if (hasSelection_) {
        hasSelection_ = false;
        // Clears the selection only if it is still this node, so a selection that has moved to
        // another control survives.
        if (Engine* e = engine())
            if (auto* in = e->findService<Input>(); in && in->eventSystem().currentSelected() == &node())
                in->eventSystem().setSelected(nullptr);
    }
    // Set directly, since evaluateState could choose Disabled here; this reset sends no
    // onStateChanged.
    state_ = SelectionState::Normal;
    if (transition_ == Transition::ColorTint) {
        fadeTo_ = tintFor(SelectionState::Normal);
        // The normal tint is applied at once instead of being left to a fade that depends on
        // update.
        fadeLength_ = 0;
        applyTint(fadeTo_);
    }
}

void Selectable::onPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    if (isInteractable()) select();
    // Recorded even when not interactable, so a control enabled while the button is held inside it
    // shows Pressed.
    pointerDown_ = true;
    evaluateState();
}

void Selectable::onPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    pointerDown_ = false;
    evaluateState();
}

void Selectable::onPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    evaluateState();
}

void Selectable::onPointerExit(PointerEventData&) {
    pointerInside_ = false;
    evaluateState();
}

void Selectable::onSelect() {
    hasSelection_ = true;
    evaluateState();
}

void Selectable::onDeselect() {
    hasSelection_ = false;
    evaluateState();
}

void Selectable::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    if (targetSet_) target_ = Node::counterpart(sourceRoot, cloneRoot, target_.get());
    // Needs the remapped target_ from the line above. The copied graphic already carries the tint;
    // with tinted_ left null, applyTint would take that colour as the new base and tint it twice.
    if (copiedTint_) tinted_ = targetGraphic();
}

}  // namespace engine::ui
