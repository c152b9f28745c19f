#pragma once
// The dialog after the player gave up a lost level: the balance, a fading highlight, and
// Btn_Close, which replays the level.

#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

class Panel_Complete : public PanelBase {
public:
    static constexpr float kFadePerFrame = 0.01f;

    engine::ui::Image* mImgAnim = nullptr;
    bool beginAnim = false;
    float alpha = 1;
    engine::ui::Text* mMoney = nullptr;

    std::string_view typeName() const override { return "Panel_Complete"; }

    void OnInitFront() override;
    void OnShowing() override;
    void OnClick(engine::Node& target) override;

protected:
    void DynamicMembers(DynamicLoad& d) override;
    // The way out; a skin without it counts as no skin.
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
    void update(double dt) override;
};
