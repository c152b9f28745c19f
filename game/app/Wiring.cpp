#include "game/app/Wiring.h"

#include <functional>

#include "engine/core/Log.h"
#include "game/app/settings/Panel_Setting.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/DataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpClient.h"
#include "game/net/LoginManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/HostHooks.h"
#include "game/framework/view/PanelBase.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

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
    // The server clears the money first; the local wipe follows whatever it answered.
    Panel_Setting::ServerReset = [](std::function<void()> done) {
        CommHttpManager::Instance().resetUserInfo([done = std::move(done)](bool ok) {
            if (!ok) engine::Log::warn("Panel_Setting", "the server did not confirm the account reset");
            if (done) done();
        });
    };
}
