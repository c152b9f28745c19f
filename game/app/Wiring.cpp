#include "game/app/Wiring.h"

#include <functional>

#include "engine/core/Log.h"
#include "game/app/settings/Panel_Setting.h"
#include "game/core/home/FlyRed.h"
#include "game/core/home/HomeTipProgress.h"
#include "game/core/level/GameMng.h"
#include "game/cashout/WithDrawManager.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/DataManager.h"
#include "game/dialogs/redbag/Panel_RedBag.h"
#include "game/dialogs/redbag/RedBagRewards.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpClient.h"
#include "game/net/LoginManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/HostHooks.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/widgets/LogicTips.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/Panel_Share.h"
#include "game/share/Share.h"

namespace {
// The player asked for a reset the server did not make: their data stay, and they may retry.
constexpr const char* kResetFailedTip = "重置失败,请检查网络后重试";
}  // namespace

void WireGame() {
    PanelBase::Links& panel = PanelBase::links();
    panel.removeBanner = [] { AdSdk::current().removeBanner(AdUnitId::AD_ID_BANNER()); };
    panel.pauseOrders = [] {
        if (ModeSelection* mode = ModeSelection::Ins()) mode->GameStop();
    };
    panel.loadBanner = [] { AdManager::Instance().loadBanner(); };
    panel.removeNativeAd = [] { AdManager::Instance().removeNativeAd(); };
    panel.resumeOrders = [] {
        if (ModeSelection* mode = ModeSelection::Ins()) mode->PlayGame();
    };

    DataManager::Links& data = DataManager::links();
    data.hostChannel = [] { return HostHooks::getChannel(); };
    data.updateUserInfo = [](float balance) {
        if (HttpWithdrawal* h = HttpWithdrawal::Instance()) h->UpdateUserInfo(balance);
    };
    AndroidSend::setGetToken([](std::string code) { LoginManager::Instance().getToken(code); });
    // The server day goes on to the withdrawal configuration and the player's record; init's
    // action (the loading bar's step) runs when the record is ready.
    WithDrawManager::loadWdConfig = [](std::function<void()> done) {
        WithDrawManager::Instance().getWdConfig(std::move(done));
    };
    // The server clears the money first. Wiping the local store after a refusal would show a
    // fresh account while the server keeps the old one, so the player is told and may retry.
    Panel_Setting::ServerReset = [](std::function<void()> done) {
        CommHttpManager::Instance().resetUserInfo([done = std::move(done)](bool ok) {
            if (!ok) {
                engine::Log::warn("Panel_Setting", "the server did not confirm the account reset; nothing wiped");
                LogicTips::Ins().AddTips(kResetFailedTip);
                return;
            }
            if (done) done();
        });
    };

    // Invitations: the start-up sequence and the install attribution after each login, each
    // confirmed video reported to the masters, the invitation screens.
    CommHttpManager::links().setRegister = [](int isRegister) { OnShareLogin(isRegister); };
    CommHttpManager::links().videoConfirmed = [] { NewShareDataManger::AddLookRvCount(); };
    RegisterSharePanels();

    // The red envelope: its dialog, the new user's gift and the home gates.
    RegisterRedBagDialog();
    GameMng::Instance().newUserReward = [] { RequestNewUserReward(); };
    HomeTipProgress::CanOfferRedBag = [] { return CanOfferRedBag(); };
    FlyRed::VideosUsedUp = [] { return RewardedVideosUsedUp(); };
}
