#pragma once
// Toggle: an on/off switch flipped by a left click. Its graphic (a check mark) is shown only
// while it is on. In a ToggleGroup, switching one on switches the others off, and the last one
// on cannot be switched off unless the group allows it.

#include "engine/core/Signal.h"
#include "engine/scene/Node.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Graphic;
class ToggleGroup;

class Toggle : public Cloneable<Toggle, Selectable>, public PointerClickHandler {
public:
    Toggle() = default;
    Toggle(const Toggle& o);
    std::string_view typeName() const override { return "Toggle"; }

    bool isOn() const { return isOn_; }
    // Notifies onValueChanged when the value really changed (a group may refuse the change).
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    // The node of the group (null: none).
    ToggleGroup* group() const;
    void setGroup(ToggleGroup* group);
    Graphic* graphic() const;
    void setGraphic(Graphic* graphic);

    Event<bool> onValueChanged;

    void onPointerClick(PointerEventData& e) override;
    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    void showGraphic();

    bool isOn_ = true;
    NodeRef group_;
    NodeRef graphic_;
    ToggleGroup* registered_ = nullptr;  // the group that lists us while we are enabled
};

}  // namespace engine::ui
