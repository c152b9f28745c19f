#pragma once
// ToggleGroup: keeps at most one of its toggles on; with allowSwitchOff false, also at least
// one (the first registered is switched on when none is, once the group is enabled).

#include <vector>

#include "engine/scene/Component.h"

namespace engine::ui {

class Toggle;

class ToggleGroup final : public Cloneable<ToggleGroup> {
public:
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& o) : Cloneable(o), allowSwitchOff_(o.allowSwitchOff_) {}
    ~ToggleGroup() override;
    std::string_view typeName() const override { return "ToggleGroup"; }

    bool allowSwitchOff() const { return allowSwitchOff_; }
    void setAllowSwitchOff(bool allow) { allowSwitchOff_ = allow; }

    bool anyTogglesOn() const;
    std::vector<Toggle*> activeToggles() const;
    // The enabled toggles of the group, in the order they joined.
    const std::vector<Toggle*>& toggles() const { return toggles_; }
    // Switches every toggle off, even when the group does not allow it.
    void setAllTogglesOff(bool notify = true);
    // Called by a toggle that went on: the others go off.
    void notifyToggleOn(Toggle& toggle, bool notify = true);
    // None on while that is not allowed: the first goes on; several on: only the first stays.
    void ensureValidState();

    void registerToggle(Toggle& toggle);
    void unregisterToggle(Toggle& toggle);

protected:
    void start() override { ensureValidState(); }
    void onEnable() override { ensureValidState(); }

private:
    bool allowSwitchOff_ = false;
    std::vector<Toggle*> toggles_;
};

}  // namespace engine::ui
