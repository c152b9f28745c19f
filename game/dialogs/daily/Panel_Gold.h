#pragma once
// A plain dialog with a close button; nothing in the game opens it yet.

#include "game/framework/view/PanelBase.h"

class Panel_Gold : public PanelBase {
public:
    std::string_view typeName() const override { return "Panel_Gold"; }
    void OnInitFront() override;
    void OnClick(engine::Node& target) override;

protected:
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
};
