/*
 * Runs the countdown of the fail dialog and ends it by giving up or reviving. Each tick books the
 * next one through tick_, so one wait at a time is pending, and isContinue marks the countdown as
 * over. Giving up hands over to the next dialog or restarts the level itself; reviving goes on
 * with the same level, directly or from the ad's callback.
 */
#include "game/dialogs/result/Panel_Fail.h"

#include "engine/loop/Engine.h"
#include "engine/ui/Text.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"

void Panel_Fail::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Fail);
    isShow = true;
    isClickMaskColse(true);
}

void Panel_Fail::DynamicMembers(DynamicLoad& d) { d.bind("FailTime", mFailTime); }

void Panel_Fail::ShowTime() {
    if (mFailTime) mFailTime->setText(std::to_string(max) + "s");
}

void Panel_Fail::OnShowing() {
    PanelBase::OnShowing();
    ShowTime();
    // Showing the dialog again must not leave two countdowns running, which would take off 2 a
    // second. max is not reset, so the count goes on from where it was.
    tick_.cancel();
    if (engine::Engine* e = node().engine()) tick_ = e->after(node(), 1.0, [this] { Tick(); });
}

void Panel_Fail::Tick() {
    if (isContinue) return;
    // From 10, the first tick shows 9s and the tenth reaches 0 and gives up.
    max -= 1;
    ShowTime();
    if (max <= 0) {
        GiveUp();
        return;
    }
    tick_ = node().engine()->after(node(), 1.0, [this] { Tick(); });
}

void Panel_Fail::GiveUp() {
    // Set before Close, so a tick that still fires returns at once and cannot give up a second
    // time.
    isContinue = true;
    tick_.cancel();
    Close();
    // The dialog restarts the level as it closes; one that cannot open leaves that to here.
    if (!PanelMgr::Instance().ShowPanel(PanelName::Panel_Complete)) {
        DebugUtil::LogWarn("Panel_Fail", "no Panel_Complete; the level starts again at once");
        GameMng::Instance().ReStartGame();
    }
}

// Static, with the panel looked up by name, since the ad's callback may run after this dialog is
// gone. Without a ModeSelection no moves are added, but the level still goes on.
void Panel_Fail::Revive() {
    if (ModeSelection* mode = ModeSelection::Ins()) mode->UpdateStep(1);
    GameMng::Instance().CarryOn();
    if (PanelBase* self = PanelMgr::Instance().Find(PanelName::Panel_Fail)) self->Close();
}

void Panel_Fail::OnClick(engine::Node& target) {
    const std::string& name = target.name();
    if (name == "Btn_Close") {
        GiveUp();
    } else if (name == "Btn_Continue") {
        DotManager::Instance().sendEvent("revive_dialog_revive_click", DottingType::Tga,
                                         {{"level_ID", GameMng::Instance().LevelId()}});
        if (!resultdialog::AdsOn() || !CommHttpDataManager::Instance().getCommConfig().ad_show) {
            Revive();
            return;
        }
        AdManager& ads = AdManager::Instance();
        if (ads.hasRewardAd()) {
            // Running out while the player watches would take away the revive they chose.
            isContinue = true;
            tick_.cancel();
            ads.showRewardAd([](const std::string&) { Revive(); }, kVideoLocation);
        } else {
            // isContinue stays false here, so the countdown goes on and the player can try again
            // until it ends.
            AndroidSend::showToast(kNoVideoToast);
        }
    }
}

void Panel_Fail::onDestroy() {
    isContinue = true;
    tick_.cancel();
    PanelBase::onDestroy();
}
