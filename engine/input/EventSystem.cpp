/*
 * Turns the frame's input events into handler calls on UI nodes. Each move, down or up first goes
 * through moveTo, which raycasts once, stores the position and hit for all buttons, updates the
 * hover and advances held drags; press and release then work from that stored hit. Per-button
 * state lives in data_ and held_, which share the button number as index, and hover is kept in the
 * first entry alone. The used flag is cleared before each round of handlers, so a mark left by one
 * round does not carry into the next.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>

#include "engine/input/EventHandlers.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRenderer.h"

namespace engine {
namespace {

// Walks outwards from a, so the first match is the deepest shared ancestor. Null when either node
// is null or the trees differ; updateHover's walks then run up to the top.
Node* commonRoot(Node* a, Node* b) {
    for (Node* x = a; x; x = x->parent())
        for (Node* y = b; y; y = y->parent())
            if (x == y) return x;
    return nullptr;
}

// The raycast list is built once a frame; a handler earlier in the frame may have switched a
// hit off since, so every hit is checked again before it counts.
bool stillHittable(const RaycastEntry& e) {
    if (!e.node || !e.graphic) return false;
    if (!e.node->activeInHierarchy() || !e.graphic->isActiveAndEnabled() || !e.graphic->raycastTarget()) return false;
    return ui::CanvasGroup::blocksRaycastsOf(*e.node);
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    for (std::size_t i = 0; i < data_.size(); ++i) data_[i].button = static_cast<PointerButton>(i);
}

std::vector<RaycastResult> EventSystem::raycastAll(Vec2 screen) const {
    std::vector<const RaycastEntry*> hits;
    engine_.uiRenderer().raycast(screen, hits);
    std::vector<RaycastResult> out;
    out.reserve(hits.size());
    int order = int(hits.size());
    for (const RaycastEntry* e : hits) {
        // Counted down before the check, so the topmost hit has the highest order and dropped hits
        // leave gaps: with three hits and the middle one switched off, the results carry 2 and 0.
        --order;
        if (!stillHittable(*e)) continue;
        out.push_back(RaycastResult{NodeRef(e->node), e->graphic, screen, order});
    }
    return out;
}

RaycastResult EventSystem::topmost(Vec2 screen) const {
    auto hits = raycastAll(screen);
    return hits.empty() ? RaycastResult{NodeRef(), nullptr, screen, 0} : hits.front();
}

bool EventSystem::isPointerOverUI() const {
    Input* in = engine_.findService<Input>();
    if (!in || !in->mousePresent()) return false;
    return isPointerOverUI(in->mousePosition());
}

void EventSystem::setSelected(Node* node) {
    Node* old = selected_.get();
    if (old == node) return;
    // Stored before the handlers run, so a deselect handler that asks for the current selection
    // already sees the new node.
    selected_ = node;
    execute<DeselectHandler>(old, [](DeselectHandler& h) { h.onDeselect(); });
    execute<SelectHandler>(node, [](SelectHandler& h) { h.onSelect(); });
}

void EventSystem::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled_) cancelAll();
}

void EventSystem::shutdown() {
    // Only the button number survives; unlike cancelAll, no handler is called.
    for (auto& d : data_) d = PointerEventData{d.button};
    selected_ = {};
}

// Ends every press, drag and hover as if the pointer had left: handlers do not stay "held".
void EventSystem::cancelAll() {
    // A cancelled press gets its up and a running drag its end, but neither a click nor a drop is
    // sent.
    for (std::size_t i = 0; i < data_.size(); ++i) {
        PointerEventData& d = data_[i];
        if (Node* p = d.pointerPress.get()) {
            d.used = false;
            execute<PointerUpHandler>(p, [&](PointerUpHandler& h) { h.onPointerUp(d); });
        }
        if (Node* g = d.pointerDrag.get(); g && d.dragging) {
            d.used = false;
            execute<EndDragHandler>(g, [&](EndDragHandler& h) { h.onEndDrag(d); });
        }
        d.pointerPress = {};
        d.rawPointerPress = {};
        d.pointerDrag = {};
        d.dragging = false;
        d.eligibleForClick = false;
        // A real up that arrives later finds the button not held and releases nothing.
        held_[i] = false;
    }
    updateHover(data_[0], nullptr);
}

void EventSystem::process(Input& input) {
    if (!enabled_) return;
    bool pointerEvent = false;
    for (const InputEvent& e : input.frameEvents()) {
        using T = InputEvent::Type;
        std::size_t b = std::size_t(e.button);
        switch (e.type) {
        case T::PointerMove:
            pointerEvent = true;
            moveTo(e.position);
            break;
        case T::PointerDown:
            pointerEvent = true;
            if (b >= data_.size()) break;
            // The press must see the hit at its own position, which may differ from that of the
            // last move.
            moveTo(e.position);
            if (held_[b]) release(data_[b]);  // a lost up: finish the old press first
            held_[b] = true;
            press(data_[b], e.clicks);
            break;
        case T::PointerUp:
            pointerEvent = true;
            if (b >= data_.size()) break;
            moveTo(e.position);
            // An up without a matching down still moves the pointer, but has no press to finish.
            if (!held_[b]) break;
            held_[b] = false;
            release(data_[b]);
            break;
        case T::Wheel: scroll(e.wheel); break;
        default: break;
        }
    }
    // Without pointer events, what lies under a still pointer can change all the same.
    if (!pointerEvent && input.mousePresent()) {
        Vec2 at = data_[0].position;
        RaycastResult hit = topmost(at);
        // Only the hit and the hover are refreshed; position and delta stay, and no drag is
        // advanced.
        for (auto& d : data_) d.currentRaycast = hit;
        updateHover(data_[0], hit.node.get());
    }
}

void EventSystem::moveTo(Vec2 screen) {
    RaycastResult hit = topmost(screen);
    for (std::size_t i = 0; i < data_.size(); ++i) {
        PointerEventData& d = data_[i];
        d.delta = screen - d.position;
        d.position = screen;
        d.currentRaycast = hit;
    }
    // Hover comes before the drags, so drag handlers see the exits and enters of this move already
    // done.
    updateHover(data_[0], hit.node.get());
    for (std::size_t i = 0; i < data_.size(); ++i)
        if (held_[i]) processDrag(data_[i]);
}

void EventSystem::updateHover(PointerEventData& d, Node* newEnter) {
    Node* oldEnter = d.pointerEnter.get();
    auto exitNode = [&](Node* n) {
        d.used = false;
        execute<PointerExitHandler>(n, [&](PointerExitHandler& h) { h.onPointerExit(d); });
    };
    if (!newEnter || !oldEnter) {
        // Leaving everything (or the old target died): every hovered node gets its exit.
        auto hovered = std::move(d.hovered);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
        // nodes are added.
        d.hovered.clear();
        for (auto& ref : hovered)
            if (Node* n = ref.get()) exitNode(n);
        d.pointerEnter = {};
        if (!newEnter) return;
        oldEnter = nullptr;
    }
    if (oldEnter == newEnter) return;
    // Nodes above the common ancestor stay hovered and hear nothing. Moving from A/B/C to A/B/D
    // exits C and enters D; moving from C to its parent B exits C and enters nothing.
    Node* root = commonRoot(oldEnter, newEnter);
    for (Node* t = oldEnter; t && t != root; t = t->parent()) {
        exitNode(t);
        // Also drops references whose node is gone.
        std::erase_if(d.hovered, [t](const NodeRef& r) { return r.get() == t || !r; });
    }
    d.pointerEnter = newEnter;
    // The chain is collected before any handler runs, so a handler that reparents a node does not
    // change who gets the enter. The deepest node comes first.
    std::vector<Node*> entering;
    for (Node* t = newEnter; t && t != root; t = t->parent()) entering.push_back(t);
    for (Node* t : entering) {
        d.used = false;
        execute<PointerEnterHandler>(t, [&](PointerEnterHandler& h) { h.onPointerEnter(d); });
        d.hovered.push_back(NodeRef(t));
    }
}

void EventSystem::press(PointerEventData& d, int deviceClicks) {
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pressRaycast = d.currentRaycast;
    d.scrollDelta = {};
    Node* over = d.currentRaycast.node.get();

    // A press elsewhere takes the selection away; the pressed selectable takes it on its down.
    if (handlerNode<SelectHandler>(over) != selected_.get()) setSelected(nullptr);

    Node* target = handlerNode<PointerDownHandler>(over);
    // A node that handles only clicks is recorded as pressed too; otherwise release would have
    // nothing to match its click target against.
    if (!target) target = handlerNode<PointerClickHandler>(over);
    double now = engine_.time();
    // The time runs from press to press. With 0.3 s, presses on one node at 1.0, 1.2 and 1.6 s
    // count 1, 2 and 1, because the last gap is 0.4 s.
    if (target && target == d.lastPress.get() && now - d.clickTime < doubleClickTime_)
        ++d.clickCount;
    else
        d.clickCount = 1;
    // The device's count can raise ours but not lower it, and it is ignored when the press lands
    // on a different node.
    if (target && target == d.lastPress.get() && deviceClicks > d.clickCount) d.clickCount = deviceClicks;
    d.clickTime = now;
    d.pointerPress = target;
    d.rawPointerPress = over;
    d.pointerDrag = handlerNode<DragHandler>(over);

    d.used = false;
    execute<PointerDownHandler>(target, [&](PointerDownHandler& h) { h.onPointerDown(d); });
    // Read from the reference only now, since a down handler may have changed it or removed the
    // node.
    if (Node* drag = d.pointerDrag.get()) {
        d.used = false;
        execute<InitializePotentialDragHandler>(drag, [&](InitializePotentialDragHandler& h) {
            h.onInitializePotentialDrag(d);
        });
    }
}

void EventSystem::processDrag(PointerEventData& d) {
    Node* drag = d.pointerDrag.get();
    if (!drag || !d.isPointerMoving()) return;
    if (!d.dragging) {
        Vec2 moved = d.position - d.pressPosition;
        // With a threshold of 10, a move of (6, 8) has length 10 and starts the drag, while (6, 7)
        // waits. Press sets useDragThreshold before its handlers run, so a handler can clear it to
        // start at the first movement.
        if (d.useDragThreshold && moved.length() < dragThreshold_) return;
        d.dragging = true;
        d.used = false;
        execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.onBeginDrag(d); });
        // The begin handler receives d and may have cleared the drag target, which stops the drag
        // here.
        drag = d.pointerDrag.get();
        if (!drag) return;
    }
    // Someone else drags: the press is over for its owner, and it is not a click.
    if (Node* p = d.pointerPress.get(); p && p != drag) {
        d.used = false;
        execute<PointerUpHandler>(p, [&](PointerUpHandler& h) { h.onPointerUp(d); });
        d.lastPress = p;
        // With the press cleared, release does not send this node a second up.
        d.pointerPress = {};
        d.rawPointerPress = {};
    }
    d.eligibleForClick = d.eligibleForClick && d.pointerPress.get() == drag;
    d.used = false;
    execute<DragHandler>(drag, [&](DragHandler& h) { h.onDrag(d); });
}

void EventSystem::release(PointerEventData& d) {
    Node* over = d.currentRaycast.node.get();
    Node* pressed = d.pointerPress.get();
    d.used = false;
    execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.onPointerUp(d); });
    // Looked up from the node under the pointer now, so letting go over a different click handler
    // gives no click.
    Node* clickTarget = handlerNode<PointerClickHandler>(over);
    if (pressed && pressed == clickTarget && d.eligibleForClick) {
        d.used = false;
        execute<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.onPointerClick(d); });
    } else if (d.pointerDrag && d.dragging) {
        d.used = false;
        // Drop runs while pointerDrag is still set, so the receiver can tell what was dropped; the
        // end of the drag follows below.
        execute<DropHandler>(handlerNode<DropHandler>(over), [&](DropHandler& h) { h.onDrop(d); });
    }
    // Remembered for the click count of the next press; a release without a pressed node keeps the
    // earlier one.
    if (pressed) d.lastPress = pressed;
    d.eligibleForClick = false;
    d.pointerPress = {};
    d.rawPointerPress = {};
    if (Node* drag = d.pointerDrag.get(); drag && d.dragging) {
        d.used = false;
        execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.onEndDrag(d); });
    }
    d.dragging = false;
    d.pointerDrag = {};
}

void EventSystem::scroll(Vec2 steps) {
    PointerEventData& d = data_[0];
    // Raycast afresh at the last known position, because a wheel event does not go through moveTo.
    Node* over = topmost(d.position).node.get();
    d.scrollDelta = steps;
    d.used = false;
    execute<ScrollHandler>(handlerNode<ScrollHandler>(over), [&](ScrollHandler& h) { h.onScroll(d); });
    // The steps are valid only during the scroll handlers; later events must not see them.
    d.scrollDelta = {};
}

}  // namespace engine
