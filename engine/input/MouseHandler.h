#pragma once
// Mouse notifications for world objects: a component on a node with an enabled Collider2D
// implements the ones it needs. Only the left button (or the first touch) drives them.
//
//   onMouseEnter      the pointer came over the collider
//   onMouseOver       every frame while the pointer is over it (held or not)
//   onMouseExit       the pointer left it
//   onMouseDown       the button was pressed over it
//   onMouseDrag       every frame after the press while the button stays held, wherever it is
//   onMouseUp         the button was released after a press on it, wherever it is
//   onMouseUpAsButton released over the same collider it was pressed on
//
// UI in front does not block these: the game asks Input::isPointerOverUI() itself.

namespace engine {

class MouseHandler {
public:
    virtual ~MouseHandler() = default;
    virtual void onMouseEnter() {}
    virtual void onMouseOver() {}
    virtual void onMouseExit() {}
    virtual void onMouseDown() {}
    virtual void onMouseDrag() {}
    virtual void onMouseUp() {}
    virtual void onMouseUpAsButton() {}
};

}  // namespace engine
