/*
 * Passes pointer events on to optional callables, giving each the button's own node. The pointer
 * overrides share one order: store the event, let the plain button handle it, then notify. Drag
 * events are only stored and notified.
 */
#include "game/framework/widgets/ButtonEx.h"

// Settings of the button only; the callables and the last event stay with the source.
ButtonEx::ButtonEx(const ButtonEx& o) : Cloneable(o) {}

void ButtonEx::Notify(const ButtonExHandle& handle) {
    if (!handle) return;
    ButtonExHandle fn = handle;  // the callable may replace itself
    fn(node());
}

void ButtonEx::onPointerClick(engine::PointerEventData& e) {
    // Copied before the base class runs, so a change the base makes to e does not show in the
    // stored event.
    getPointerEventData = e;
    Button::onPointerClick(e);
    switch (e.button) {
    case engine::PointerButton::Middle: Notify(onMiddleClick); break;
    case engine::PointerButton::Right: Notify(onRightClick); break;
    case engine::PointerButton::Left:
        // Counts are matched exactly: if a double click arrives as counts 1 and 2, onLeftClick
        // runs first and onDoubleClick second.
        if (e.clickCount == 1)
            Notify(onLeftClick);
        else if (e.clickCount == 2)
            Notify(onDoubleClick);
        break;
    }
}

void ButtonEx::onPointerEnter(engine::PointerEventData& e) {
    getPointerEventData = e;
    Button::onPointerEnter(e);
    Notify(onEnter);
}

void ButtonEx::onPointerExit(engine::PointerEventData& e) {
    getPointerEventData = e;
    Button::onPointerExit(e);
    Notify(onExit);
}

void ButtonEx::onPointerDown(engine::PointerEventData& e) {
    getPointerEventData = e;
    Button::onPointerDown(e);
    Notify(onDown);
}

void ButtonEx::onPointerUp(engine::PointerEventData& e) {
    getPointerEventData = e;
    Button::onPointerUp(e);
    Notify(onUp);
}

void ButtonEx::BeginDragged(engine::PointerEventData& e) {
    getPointerEventData = e;
    Notify(onBeginDrag);
}

void ButtonEx::Dragged(engine::PointerEventData& e) {
    getPointerEventData = e;
    Notify(onDrag);
}

void ButtonEx::EndDragged(engine::PointerEventData& e) {
    getPointerEventData = e;
    Notify(onEndDrag);
}
