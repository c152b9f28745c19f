#pragma once
// ButtonEx: the engine's button that also reports every pointer event with its own node.
//
// Each event is kept in getPointerEventData and first handled as the plain button handles it
// (so onClick listeners, tinting and the interactable switch work as usual). Then the matching
// callable runs: a click calls onMiddleClick or onRightClick by the pointer button, and for the
// left button onLeftClick on a single click or onDoubleClick on the second click of a double
// click (other click counts call nothing); enter, exit, down, up, drag, begin drag and end drag
// call their own. The callables run whether or not the button is interactable; a missing one is
// skipped. Callables are runtime only: a clone has none.

#include <functional>

#include "engine/input/PointerEventData.h"
#include "engine/scene/Node.h"
#include "game/framework/widgets/DragRelayButton.h"

using ButtonExHandle = std::function<void(engine::Node& target)>;

class ButtonEx : public engine::Cloneable<ButtonEx, DragRelayButton> {
public:
    ButtonEx() = default;
    ButtonEx(const ButtonEx& o);
    std::string_view typeName() const override { return "ButtonEx"; }

    engine::PointerEventData getPointerEventData;  // the last pointer event

    ButtonExHandle onLeftClick;
    ButtonExHandle onDoubleClick;
    ButtonExHandle onMiddleClick;
    ButtonExHandle onRightClick;
    ButtonExHandle onEnter;
    ButtonExHandle onExit;
    ButtonExHandle onUp;
    ButtonExHandle onDown;
    ButtonExHandle onDrag;
    ButtonExHandle onBeginDrag;
    ButtonExHandle onEndDrag;

    void onPointerClick(engine::PointerEventData& e) override;
    void onPointerEnter(engine::PointerEventData& e) override;
    void onPointerExit(engine::PointerEventData& e) override;
    void onPointerDown(engine::PointerEventData& e) override;
    void onPointerUp(engine::PointerEventData& e) override;

protected:
    void BeginDragged(engine::PointerEventData& e) override;
    void Dragged(engine::PointerEventData& e) override;
    void EndDragged(engine::PointerEventData& e) override;

private:
    void Notify(const ButtonExHandle& handle);
};
