/*
 * Carries a sign-in from the press to the payout. OnClick() locks both buttons, marks the day and
 * shows the ad that belongs to the button; the ad's callback then calls ClaimSmall() or ClaimBig()
 * on the dialog found at that moment. A claim sends one request, and its reply handler updates the
 * managers, sends EventFlyMoney and closes the dialog. No callback of an ad or a request captures
 * the dialog itself, because it may be gone by the time the answer comes.
 */
#include "game/dialogs/daily/Panel_Signin.h"

#include "engine/loop/Engine.h"
#include "engine/ui/Button.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"

namespace {
constexpr const char* kTag = "Panel_Signin";
// Looks the dialog up again at each use and can give null, so callers must check the result before
// touching the dialog.
Panel_Signin* live() { return dynamic_cast<Panel_Signin*>(PanelMgr::Instance().Find(PanelName::Panel_Signin)); }
engine::ui::Button* buttonOf(engine::Node* skin, std::string_view name) {
    engine::Node* n = skin ? skin->findInChildren(name) : nullptr;
    return n ? n->getComponent<engine::ui::Button>() : nullptr;
}
}  // namespace

void Panel_Signin::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Signin);
    isShow = true;
    isClickMaskColse(true);
}

void Panel_Signin::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    // The set-up, the native ad and the page event happen once even if OnInit() runs again.
    // Without a skin created_ stays false, so a later call can still do them.
    if (created_ || !skin()) return;
    created_ = true;
    Btn_small = buttonOf(skin(), "Btn_small");
    Btn_big = buttonOf(skin(), "Btn_big");
    AdManager::Instance().showNativeAd(0, "signin", [](const std::string&) {});
    DotManager::Instance().sendEvent("signin_page_show", DottingType::Tga);
}

// Disables both buttons, not just the pressed one, so that the small and the big reward cannot be
// started together; they come back after kButtonLock seconds.
void Panel_Signin::Lock() {
    for (engine::ui::Button* b : {Btn_small, Btn_big})
        if (b) b->setInteractable(false);
    // Drops a wait left from an earlier press, which would otherwise end the new lock too soon.
    unlock_.cancel();
    if (engine::Engine* e = node().engine())
        unlock_ = e->after(node(), kButtonLock, [this] {
            for (engine::ui::Button* b : {Btn_small, Btn_big})
                if (b) b->setInteractable(true);
        });
}

void Panel_Signin::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& name = target.name();
    if (name == "Btn_small" || name == "Btn_big") {
        const bool big = name == "Btn_big";
        // A locked button still reaches here when called directly; the lock is the rule.
        if (engine::ui::Button* b = big ? Btn_big : Btn_small; b && !b->interactable()) return;
        Lock();
        // Set before it is known whether an ad is available, so a press that ends in the no-ad
        // toast counts as well.
        DataManager::isSignin(true);
        DotManager::Instance().sendEvent(big ? "signin_right_click" : "signin_left_click", DottingType::Tga);
        AdManager& ads = AdManager::Instance();
        // The buttons do not stand in for each other's ad: the big one with no rewarded video
        // shows the toast even if an interstitial is ready.
        if (big && ads.hasRewardAd()) {
            ads.showRewardAd([](const std::string&) { if (Panel_Signin* p = live()) p->ClaimBig(); }, "signin_big");
        } else if (!big && ads.hasInterAd()) {
            ads.showInterstitialAd([](const std::string&) { if (Panel_Signin* p = live()) p->ClaimSmall(); }, "signin_small");
        } else {
            AndroidSend::showToast(AdManager::kToastNoAd);
        }
    } else if (name == "Btn_Close") {
        Close();
    }
}

void Panel_Signin::ClaimSmall() {
    // Set until the reply arrives, so one dialog has at most one claim out; ClaimBig() shares the
    // flag.
    if (isLoading) return;
    isLoading = true;
    CommHttpManager::Instance().getServerReward(
        "2", 3,
        [](bool ok, std::optional<protocol::ServerRewardInfo> data) {
            const bool valid = ok && data && data->isValid;
            Panel_Signin* p = live();
            if (p) p->isLoading = false;
            if (!valid) {
                AndroidSend::showToast(kToastFailed);
                return;
            }
            // The credit goes to the managers whether or not the dialog is still open; only the
            // closing needs p.
            GameDataManager::Instance().addMoney(data->money);
            if (data->user_info) CommDataManager::Instance().setCurrentMoney(data->user_info->money);
            MsgDispatcher::SendMsg(p, msg::EventFlyMoney, {});
            if (p) p->Close();
        },
        *Decimal::parse("0.01"));
}

void Panel_Signin::ClaimBig() {
    if (isLoading) return;
    isLoading = true;
    WithDrawManager& wd = WithDrawManager::Instance();
    CommHttpManager::Instance().checkAd(
        wd.uuId, wd.lastEcpm,
        [](bool ok, std::optional<protocol::CheckAdInfo> data) {
            Panel_Signin* p = live();
            if (p) p->isLoading = false;
            // Comes before the validity check, so a refused claim also asks for the next rewarded
            // video.
            AdManager::Instance().loadRewardAd();
            if (!ok || !data || !data->isValid) {
                AndroidSend::showToast(kToastFailed);
                // The reason is "isValid" when a reply came but was refused, and "http" when the
                // request failed or brought no data.
                DotManager::Instance().sendEvent("red_cash_dialog_click_get_failed", DottingType::Tga,
                                                 {{"reason", ok && data ? "isValid" : "http"}});
                return;
            }
            WithDrawManager& w = WithDrawManager::Instance();
            // A missing withdrawal record costs only the piggy-bank entry; the money below is
            // credited all the same.
            if (WithDrawInfo* info = WdData::Instance().info())
                info->reward_value = static_cast<int>(WithDrawManager::moneyToCoin(data->money));
            else
                DebugUtil::LogWarn(kTag, "no withdrawal record; the piggy bank is not credited");
            w.ecpmToCoin(w.lastEcpm);
            if (data->user_info) CommDataManager::Instance().setCurrentMoney(data->user_info->money);
            GameDataManager::Instance().addMoney(data->money);
            // This is a copy, so the raised rewardIndex is lost unless saveUserInfo() stores it.
            UserNetInfo user = UserNetData::Instance().getUserNetInfo();
            user.rewardIndex += 1;
            UserNetData::Instance().saveUserInfo(user);
            MsgDispatcher::SendMsg(p, msg::EventFlyMoney, {});
            if (p) p->Close();
        },
        1);
}

void Panel_Signin::onDestroy() {
    // The wait's callback uses this dialog's buttons, so it must not outlive the dialog.
    unlock_.cancel();
    PanelBase::onDestroy();
}
