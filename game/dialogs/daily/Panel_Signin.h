#pragma once
// The daily sign-in: a small reward after an interstitial or a big one after a rewarded video.
// Pressing either marks the day signed in (so the level-up dialog stops offering it today, paid
// or not); the amount is what the server grants, and a second tap while a request is out is
// ignored.

#include "engine/loop/Scheduler.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Button;
}

class Panel_Signin : public PanelBase, public IMsgSender {
public:
    static constexpr double kButtonLock = 1.0;
    static constexpr const char* kToastFailed = "请求异常,请稍后重试";

    engine::ui::Button* Btn_small = nullptr;
    engine::ui::Button* Btn_big = nullptr;
    bool isLoading = false;

    std::string_view typeName() const override { return "Panel_Signin"; }
    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnClick(engine::Node& target) override;

    // The claims the ads' close callbacks make (on the live dialog).
    void ClaimSmall();
    void ClaimBig();

protected:
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_small", "Btn_big", "Btn_Close"}; }
    void onDestroy() override;

private:
    void Lock();
    bool created_ = false;
    engine::WaitHandle unlock_;
};
