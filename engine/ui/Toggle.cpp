/*
 * Holds an on/off value, mirrors it in a graphic's enabled state and lets the registered group
 * veto a change or switch other toggles off. Clicks and both setters meet in set(), which settles
 * the value with the group before it updates the graphic and raises the event. group_ remembers
 * the chosen group's node, while registered_ is the group whose list currently holds this toggle.
 */
#include "engine/ui/Toggle.h"

#include "engine/input/PointerEventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {

// registered_ stays null here because the group's list holds the source, not the copy; onEnable()
// registers the copy.
Toggle::Toggle(const Toggle& o) : Cloneable(o), isOn_(o.isOn_), group_(o.group_), graphic_(o.graphic_) {}

ToggleGroup* Toggle::group() const {
    Node* n = group_.get();
    return n ? n->getComponent<ToggleGroup>() : nullptr;
}

void Toggle::setGroup(ToggleGroup* g) {
    if (registered_ && registered_ != g) {
        registered_->unregisterToggle(*this);
        registered_ = nullptr;
    }
    group_ = g ? NodeRef(&g->node()) : NodeRef();
    if (g && isActiveAndEnabled()) {
        g->registerToggle(*this);
        registered_ = g;
        if (isOn_ && g->isActiveAndEnabled()) g->notifyToggleOn(*this);
    }
}

Graphic* Toggle::graphic() const {
    Node* n = graphic_.get();
    return n ? n->getComponent<Graphic>() : nullptr;
}

void Toggle::setGraphic(Graphic* g) {
    graphic_ = g ? NodeRef(&g->node()) : NodeRef();
    showGraphic();
}

void Toggle::showGraphic() {
    if (Graphic* g = graphic()) g->setEnabled(isOn_);
}

void Toggle::set(bool on, bool notify) {
    if (isOn_ == on) return;
    bool before = isOn_;
    // Written before the group is asked, because anyTogglesOn() reads it. Switching off the only
    // toggle that is on finds none on, so isOn_ goes back to true, equals before, and no event
    // fires.
    isOn_ = on;
    ToggleGroup* g = registered_;
    if (g && g->isActiveAndEnabled()) {
        // Going on switches the others off; going off is refused for the last one on.
        if (isOn_ || (!g->anyTogglesOn() && !g->allowSwitchOff())) {
            isOn_ = true;
            g->notifyToggleOn(*this, notify);
        }
    }
    showGraphic();
    // Toggles that the group switched off have already raised their own events by this point.
    if (notify && isOn_ != before) onValueChanged.invoke(isOn_);
}

void Toggle::setIsOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::onPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!isOn_);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    if (ToggleGroup* g = group()) {
        g->registerToggle(*this);
        registered_ = g;
        if (isOn_ && g->isActiveAndEnabled()) g->notifyToggleOn(*this);
    }
    showGraphic();
}

void Toggle::onDisable() {
    if (registered_) registered_->unregisterToggle(*this);
    registered_ = nullptr;
    Selectable::onDisable();
}

void Toggle::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    Selectable::remapAfterClone(sourceRoot, cloneRoot);
    group_ = Node::counterpart(sourceRoot, cloneRoot, group_.get());
    graphic_ = Node::counterpart(sourceRoot, cloneRoot, graphic_.get());
}

}  // namespace engine::ui
