#pragma once
// Button: a Selectable that calls its onClick listeners on a left click (down and up on it),
// when it is active, enabled and interactable. Listeners are runtime only: a clone has none.

#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button : public Cloneable<Button, Selectable>, public PointerClickHandler {
public:
    std::string_view typeName() const override { return "Button"; }

    Event<> onClick;

    // Clicks it from code, under the same conditions as a pointer click.
    void press();

    void onPointerClick(PointerEventData& e) override;
};

}  // namespace engine::ui
