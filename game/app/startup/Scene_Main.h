#pragma once
// Scene_Main: the shop screen's UI over the level: the balance, the shop title, the floating
// red envelope, the entry buttons of the dialogs and, with the setting "debug" on, the debug bar
// (Btn_Complete, Btn_next, Btn_EnterLevel with Input_shop/Input_level, Btn_High with Input_Ecpm).
//
// The home effects live in the skin (HomeReaders): "MoneyFly" flies its coins to "flyImg" and
// rolls "HomeMoney" on "event_fly_money"; "TipProgress" (HomeTipProgress) and "LevelProgress"
// listen from the start but are hidden; counter coins (MoneyTip) fly to "flyImg". A skin that
// lacks the fly's references gets them here.
//
// The piggy bank, lottery, withdrawal and device check belong to dialogs and services of later
// builds: where they would run, a log line under "Scene_Main" says so and nothing else happens.

#include <string>

#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/view/SceneBase.h"

namespace engine::ui {
class Text;
}
class MoneyFly;
class ShopName;

class Scene_Main : public SceneBase, public IMsgReceiver {
public:
    static constexpr const char* EVENT_FLY_MONEY = "event_fly_money";
    static constexpr const char* EVENT_REFRESH_MONEY = "event_refresh_money";
    static constexpr float kDeviceCheckSeconds = 1.0f;

    // The live main scene (null when there is none).
    static Scene_Main* instacne;

    ~Scene_Main() override;
    std::string_view typeName() const override { return "Scene_Main"; }

    engine::ui::Text* mHomeMoney = nullptr;
    engine::Node* FylImage = nullptr;
    engine::Node* Btn_Share = nullptr;
    engine::Node* trs_lottery = nullptr;
    engine::Node* trs_lottery_red = nullptr;
    engine::Node* debugBar = nullptr;
    MoneyFly* moneyFly = nullptr;
    ShopName* shopName = nullptr;

    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnShowed() override;
    void OnClick(engine::Node& target) override;

    // Writes the current balance as "0.00元".
    void RefreshMoney();
    void OnRefreshMoney(const ParamList&) { RefreshMoney(); }
    void OnFlyMoney(const ParamList&);
    bool deviceChecked() const { return deviceChecked_; }

protected:
    void update(double dt) override;
    void onDestroy() override;

private:
    engine::Node* Find(std::string_view name) const;
    std::string InputText(std::string_view name) const;

    double deviceWait_ = 0;
    bool deviceChecked_ = false;
};
