#pragma once
// PointerHandlers: pointer events as listener lists, for code that wants to react to a press or
// a drag on a node without writing a component (a board tile, a long-press on a panel).
//
//   node.addComponent<ui::PointerHandlers>().click.add([](PointerEventData& e) { ... });
//
// Drags and the wheel are only taken when someone listens: with no drag listener the drag goes
// on up the parent chain (a list scrolls even when its rows carry these, and a drag cancels the
// row's click as it would a button's), likewise the wheel.
// Listeners are runtime only; a clone has none.

#include "engine/core/Signal.h"
#include "engine/input/EventHandlers.h"
#include "engine/scene/Component.h"

namespace engine::ui {

class PointerHandlers final : public Cloneable<PointerHandlers>,
                              public PointerDownHandler,
                              public PointerUpHandler,
                              public PointerClickHandler,
                              public PointerEnterHandler,
                              public PointerExitHandler,
                              public InitializePotentialDragHandler,
                              public BeginDragHandler,
                              public DragHandler,
                              public EndDragHandler,
                              public DropHandler,
                              public ScrollHandler {
public:
    std::string_view typeName() const override { return "PointerHandlers"; }

    Event<PointerEventData&> down;
    Event<PointerEventData&> up;
    Event<PointerEventData&> click;
    Event<PointerEventData&> enter;
    Event<PointerEventData&> exit;
    Event<PointerEventData&> beginDrag;
    Event<PointerEventData&> drag;
    Event<PointerEventData&> endDrag;
    Event<PointerEventData&> drop;
    Event<PointerEventData&> scroll;

    void onPointerDown(PointerEventData& e) override { down.invoke(e); }
    void onPointerUp(PointerEventData& e) override { up.invoke(e); }
    void onPointerClick(PointerEventData& e) override { click.invoke(e); }
    void onPointerEnter(PointerEventData& e) override { enter.invoke(e); }
    void onPointerExit(PointerEventData& e) override { exit.invoke(e); }
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    void onDrop(PointerEventData& e) override { drop.invoke(e); }
    void onScroll(PointerEventData& e) override;

protected:
    // The event system lives in the Input service; make sure there is one to call us.
    void onEnable() override;

private:
    bool dragListened() const { return !beginDrag.empty() || !drag.empty() || !endDrag.empty(); }
    Node* dragParent() const;
};

}  // namespace engine::ui
