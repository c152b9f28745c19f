#pragma once
// The level progress tip of the home screen. On "event_show_animation", while ads are on and the
// scene gave a withdrawal tier below 100 yuan, the centre tip slides in from x = 1200 (1 s, out
// sine), stays 1.5 s, slides out to x = -1200 (1 s, in sine) and hides. "event_refresh_leve_pro"
// changes nothing. clickView() opens the withdrawal screen (for a button of the scene).

#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/cashout/WdConfigInfoBean.h"
#include "game/framework/msg/IMsgReceiver.h"

class LevelProgress : public engine::Cloneable<LevelProgress>, public IMsgReceiver {
public:
    std::string_view typeName() const override { return "LevelProgress"; }

    engine::NodeRef mCenterTip;
    std::optional<WdMoneyLevel> moneyLevel;

    void awake() override;
    void onDestroy() override;
    void remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) override;
    void ShowAnimation();
    void clickView();
};
