#pragma once
// The "no network" dialog the connectivity watch shows; the player may close it.

#include "game/framework/view/PanelBase.h"

class Panel_Disconnected : public PanelBase {
public:
    std::string_view typeName() const override { return "Panel_Disconnected"; }
    void OnInitFront() override;
    void OnClick(engine::Node& target) override;

protected:
    // The way out; a skin without it counts as no skin.
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
};
