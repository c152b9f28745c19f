#pragma once
// Interfaces a component implements to receive UI pointer events from the EventSystem.
//
// A pointer event goes to the topmost raycast-target graphic under the pointer and bubbles up
// the parent chain to the first node with an active, enabled component implementing the
// interface; every such component on that node receives it. Enter and exit are the exception:
// they go to each node of the hovered chain as the pointer crosses its boundary.

namespace engine {

struct PointerEventData;

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEventData& e) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(PointerEventData& e) = 0;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& e) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    // Sent to the node that took the down, wherever the pointer is released.
    virtual void onPointerUp(PointerEventData& e) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    // Down and up on the same node, with no drag in between.
    virtual void onPointerClick(PointerEventData& e) = 0;
};

class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    // At the press, before it is known whether a drag follows (stops inertia, for example).
    virtual void onInitializePotentialDrag(PointerEventData& e) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& e) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(PointerEventData& e) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& e) = 0;
};

class DropHandler {
public:
    virtual ~DropHandler() = default;
    // On the node under the pointer when a drag ends.
    virtual void onDrop(PointerEventData& e) = 0;
};

class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void onScroll(PointerEventData& e) = 0;
};

class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void onSelect() = 0;
};

class DeselectHandler {
public:
    virtual ~DeselectHandler() = default;
    virtual void onDeselect() = 0;
};

}  // namespace engine
