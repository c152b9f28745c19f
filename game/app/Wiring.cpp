#include "game/app/Wiring.h"

#include <functional>

#include "game/core/level/ModeSelection.h"
#include "game/framework/view/PanelBase.h"
#include "game/net/LoginManager.h"
#include "game/services/AndroidSend.h"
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
    AndroidSend::setGetToken([](std::string code) { LoginManager::Instance().getToken(code); });
}
