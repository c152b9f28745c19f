/*
 * Pointer clicks and code both go through press(), so the same state checks guard onClick.
 */
#include "engine/ui/Button.h"

#include "engine/input/PointerEventData.h"

namespace engine::ui {

void Button::press() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();
}

void Button::onPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    press();
}

}  // namespace engine::ui
