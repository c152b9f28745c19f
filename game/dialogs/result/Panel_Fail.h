#pragma once
// The dialog after the moves ran out. It counts down from 10 s, once a second; at 0 (or on
// Btn_Close) the player gives up and Panel_Complete opens. Btn_Continue revives: at once when
// ads are off or the configuration hides them, else behind the rewarded video "add_foot" (a
// toast when none is ready). The countdown stops while the video plays and when the dialog goes.

#include "engine/loop/Scheduler.h"
#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Text;
}

class Panel_Fail : public PanelBase {
public:
    static constexpr int kSeconds = 10;
    static constexpr const char* kVideoLocation = "add_foot";
    static constexpr const char* kNoVideoToast = "网络错误!";

    int max = kSeconds;
    bool isContinue = false;
    engine::ui::Text* mFailTime = nullptr;

    std::string_view typeName() const override { return "Panel_Fail"; }

    void OnInitFront() override;
    void OnShowing() override;
    void OnClick(engine::Node& target) override;

    // Adds the revive moves, goes on with the level and closes the dialog if it is still open.
    static void Revive();

protected:
    void DynamicMembers(DynamicLoad& d) override;
    void onDestroy() override;

private:
    void Tick();
    void GiveUp();
    void ShowTime();

    engine::WaitHandle tick_;
};
