/*
 * Keeps raw pointers to the registered toggles and enforces the group's rule by calling
 * Toggle::set(), which itself consults the group and calls back into notifyToggleOn().
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace engine::ui {

ToggleGroup::~ToggleGroup() {
    // A toggle may outlive the group, and its onDisable() would otherwise call through a dangling
    // registered_.
    for (Toggle* t : toggles_) t->registered_ = nullptr;
}

bool ToggleGroup::anyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::activeToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : toggles_)
        if (t->isOn()) on.push_back(t);
    return on;
}

void ToggleGroup::registerToggle(Toggle& toggle) {
    if (std::find(toggles_.begin(), toggles_.end(), &toggle) == toggles_.end()) toggles_.push_back(&toggle);
}

void ToggleGroup::unregisterToggle(Toggle& toggle) { std::erase(toggles_, &toggle); }

void ToggleGroup::notifyToggleOn(Toggle& toggle, bool notify) {
    // Callbacks may change the list: walk a copy and skip toggles that left.
    auto list = toggles_;
    // The search compares addresses only, so a toggle that left the list is not dereferenced.
    for (Toggle* t : list)
        if (t != &toggle && std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end()) t->set(false, notify);
}

void ToggleGroup::setAllTogglesOff(bool notify) {
    bool allow = allowSwitchOff_;
    // Lifted for the loop, since set(false) would otherwise turn the last toggle back on.
    allowSwitchOff_ = true;
    auto list = toggles_;
    for (Toggle* t : list)
        if (std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end()) t->set(false, notify);
    allowSwitchOff_ = allow;
}

void ToggleGroup::ensureValidState() {
    if (toggles_.empty()) return;
    if (!allowSwitchOff_ && !anyTogglesOn()) {
        toggles_.front()->set(true, true);
        return;
    }
    auto on = activeToggles();
    // With A off, B on and C on, B is front() and stays on while C goes off.
    if (on.size() > 1) notifyToggleOn(*on.front());
}

}  // namespace engine::ui
