#pragma once
// DragRelayButton: the engine's button taking the drag notifications under other names, so a
// derived class can give the names onBeginDrag, onDrag and onEndDrag to members of its own
// (ButtonEx's callables). The engine calls the handlers; they pass the event on.

#include "engine/input/EventHandlers.h"
#include "engine/ui/Button.h"

class DragRelayButton : public engine::ui::Button,
                        public engine::BeginDragHandler,
                        public engine::DragHandler,
                        public engine::EndDragHandler {
public:
    void onBeginDrag(engine::PointerEventData& e) final { BeginDragged(e); }
    void onDrag(engine::PointerEventData& e) final { Dragged(e); }
    void onEndDrag(engine::PointerEventData& e) final { EndDragged(e); }

protected:
    DragRelayButton() = default;
    DragRelayButton(const DragRelayButton&) = default;

    virtual void BeginDragged(engine::PointerEventData& e) = 0;
    virtual void Dragged(engine::PointerEventData& e) = 0;
    virtual void EndDragged(engine::PointerEventData& e) = 0;
};
