#pragma once
// EventSystem: turns the frame's pointer events into handler calls on UI components.
//
// Each pointer event is raycast against the UI renderer's raycast list (raycast-target graphics
// of active nodes, with canvas-group blocksRaycasts and masks applied) and goes to the topmost
// hit, bubbling up to the first node with an enabled handler (see EventHandlers.h). Each mouse
// button has its own PointerEventData; enter and exit follow the left one.
//
//  - click: down and up on the same handler node with no drag in between; clickCount counts
//    clicks on the same node less than doubleClickTime (0.3 s of engine time) apart, or what
//    the device reports, whichever is more;
//  - drag: begins once the pointer has moved dragThreshold (10 px) from the press; a drag
//    taken by another node than the press cancels the press (it gets its up, and no click);
//  - selection: a press deselects the selected node unless the press lands on it; selectable
//    widgets select themselves on their down.
//
// Owned by Input and run at the start of each frame, before any update.

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/PointerEventData.h"
#include "engine/scene/Node.h"

namespace engine {

class Engine;
class Input;
struct InputEvent;

class EventSystem {
public:
    explicit EventSystem(Engine& engine);

    // Raycast-target UI nodes under a screen point (pixels, y down), topmost first.
    std::vector<RaycastResult> raycastAll(Vec2 screen) const;
    // Whether the pointer is over any raycast-target UI element now.
    bool isPointerOverUI() const;
    bool isPointerOverUI(Vec2 screen) const { return !raycastAll(screen).empty(); }
    bool isPointerOverGameObject() const { return isPointerOverUI(); }

    Node* currentSelected() const { return selected_.get(); }
    // Sends deselect to the old node and select to the new one (null clears the selection).
    void setSelected(Node* node);

    // Off: no pointer event reaches any handler (the state is kept; hovers end).
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    float dragThreshold() const { return dragThreshold_; }
    void setDragThreshold(float pixels) { dragThreshold_ = pixels; }
    double doubleClickTime() const { return doubleClickTime_; }
    void setDoubleClickTime(double seconds) { doubleClickTime_ = seconds; }

    const PointerEventData& pointer(PointerButton button) const { return data_[std::size_t(button)]; }
    // The node under the pointer that received enter last (null when over nothing).
    Node* hovered() const { return data_[0].pointerEnter.get(); }

    void process(Input& input);
    void shutdown();

    // First node from `start` up the parent chain with an active, enabled component of
    // interface H; null when none.
    template <class H> static Node* handlerNode(Node* start);
    // Calls fn on every active, enabled component of `node` implementing H; false when none.
    template <class H, class Fn> static bool execute(Node* node, Fn&& fn);

private:
    RaycastResult topmost(Vec2 screen) const;
    void moveTo(Vec2 screen);
    void press(PointerEventData& d, int deviceClicks);
    void release(PointerEventData& d);
    void scroll(Vec2 steps);
    void processDrag(PointerEventData& d);
    void updateHover(PointerEventData& d, Node* newEnter);
    void cancelAll();

    Engine& engine_;
    std::array<PointerEventData, 3> data_;
    std::array<bool, 3> held_{};
    NodeRef selected_;
    bool enabled_ = true;
    float dragThreshold_ = 10;
    double doubleClickTime_ = 0.3;
};

// ---------------------------------------------------------------- templates

template <class H>
Node* EventSystem::handlerNode(Node* start) {
    for (Node* n = start; n; n = n->parent())
        for (auto& c : n->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return n;
    return nullptr;
}

template <class H, class Fn>
bool EventSystem::execute(Node* node, Fn&& fn) {
    if (!node) return false;
    // Gather first: a handler may add or remove components of the node.
    std::vector<H*> handlers;
    for (auto& c : node->components())
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<H*>(c.get())) handlers.push_back(h);
    for (H* h : handlers) fn(*h);
    return !handlers.empty();
}

}  // namespace engine
