#pragma once
// ToggleEx: the engine's toggle with a switch for its check item (the toggle's graphic) and a
// way to change that item's picture. No part of the game uses it yet.
//
//   CheckItemShow  on (default): the check item shows while the toggle is on, as usual;
//                  off: it stays hidden whatever the state
//   InChildOn      the on state; setting it switches the toggle as a click would (group rules
//                  apply, listeners are told)
//   SetChildSprite the check item's picture; logs and does nothing unless the item is an Image

#include "engine/render/Texture.h"
#include "engine/ui/Toggle.h"

class ToggleEx : public engine::Cloneable<ToggleEx, engine::ui::Toggle> {
public:
    std::string_view typeName() const override { return "ToggleEx"; }

    bool CheckItemShow = true;

    bool InChildOn() const { return isOn(); }
    void InChildOn(bool on);
    void SetChildSprite(const engine::Sprite& sprite);

    void onPointerClick(engine::PointerEventData& e) override;

protected:
    void onEnable() override;
    // Catches changes made through the plain toggle's setters.
    void lateUpdate(double dt) override;

private:
    void ApplyCheckItem();
};
