/*
 * Decides for each drag and wheel event whether this component's own listeners take it or an
 * ancestor does. The drag test covers the three drag lists together and is repeated on every call,
 * as is the ancestor lookup, so no route is remembered between events. The wheel is decided by its
 * own list alone.
 */
#include "engine/ui/PointerHandlers.h"

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"

namespace engine::ui {

void PointerHandlers::onEnable() {
    if (Engine* e = engine()) e->input();
}

Node* PointerHandlers::dragParent() const { return EventSystem::handlerNode<DragHandler>(node().parent()); }

void PointerHandlers::onInitializePotentialDrag(PointerEventData& e) {
    if (dragListened()) return;
    // Hand the drag over before it starts, so a drag cancels our press as it would for a button.
    Node* parent = dragParent();
    e.pointerDrag = parent;
    EventSystem::execute<InitializePotentialDragHandler>(
        parent, [&](InitializePotentialDragHandler& h) { h.onInitializePotentialDrag(e); });
}

void PointerHandlers::onBeginDrag(PointerEventData& e) {
    // One listener on any of the three lists claims the whole gesture: with only endDrag listened
    // to, this invokes an empty list and no ancestor hears of the start.
    if (dragListened()) {
        beginDrag.invoke(e);
        return;
    }
    EventSystem::execute<BeginDragHandler>(dragParent(), [&](BeginDragHandler& h) { h.onBeginDrag(e); });
}

void PointerHandlers::onDrag(PointerEventData& e) {
    if (dragListened()) {
        drag.invoke(e);
        return;
    }
    EventSystem::execute<DragHandler>(dragParent(), [&](DragHandler& h) { h.onDrag(e); });
}

void PointerHandlers::onEndDrag(PointerEventData& e) {
    if (dragListened()) {
        endDrag.invoke(e);
        return;
    }
    EventSystem::execute<EndDragHandler>(dragParent(), [&](EndDragHandler& h) { h.onEndDrag(e); });
}

void PointerHandlers::onScroll(PointerEventData& e) {
    if (!scroll.empty()) {
        scroll.invoke(e);
        return;
    }
    Node* parent = EventSystem::handlerNode<ScrollHandler>(node().parent());
    EventSystem::execute<ScrollHandler>(parent, [&](ScrollHandler& h) { h.onScroll(e); });
}

}  // namespace engine::ui
