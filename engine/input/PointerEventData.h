#pragma once
// What the event system tells a handler about one pointer (one mouse button) at one moment.

#include <vector>

#include "engine/backend/Backend.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace engine::ui {
class Graphic;
}

namespace engine {

// One UI hit: the node of a raycast-target graphic under a screen point.
struct RaycastResult {
    NodeRef node;
    ui::Graphic* graphic = nullptr;  // valid while `node` is
    Vec2 screenPosition;
    int order = 0;               // drawing order, larger is in front
};

struct PointerEventData {
    PointerButton button = PointerButton::Left;
    Vec2 position;       // screen pixels, y down
    Vec2 delta;          // since the previous event of this pointer
    Vec2 pressPosition;  // where the press began
    Vec2 scrollDelta;    // wheel steps, for scroll handlers
    int clickCount = 0;  // 2 on the second click of a double click
    double clickTime = 0;

    RaycastResult currentRaycast;  // topmost hit now
    RaycastResult pressRaycast;    // topmost hit at the press

    NodeRef pointerEnter;     // node under the pointer that received enter
    NodeRef pointerPress;     // node that took the press (a down or click handler)
    NodeRef rawPointerPress;  // node hit at the press, handler or not
    NodeRef lastPress;        // previous press target, for click counting
    NodeRef pointerDrag;      // node that takes the drag; a potential-drag handler may hand it on
    std::vector<NodeRef> hovered;  // every node that received enter and no exit yet

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;  // an InitializePotentialDrag handler may switch it off
    bool used = false;             // a handler may mark the event consumed

    void use() { used = true; }
    bool isPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace engine
