/*
 * Loads and shows the banner of one unit id, naming itself as the listener of each load. The SDK's
 * answers come back on its own thread, update isLoaded and pass on to the AdWrap callbacks.
 */
#include "game/services/ads/TopBannerAd.h"

#include "engine/loop/Engine.h"
#include "game/framework/util/LogUtil.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

namespace {
constexpr std::string_view kTopBannerAdTag = "TopBannerAd";
}

TopBannerAd::~TopBannerAd() {
    engine::Engine* e = engine::Engine::current();
    // AdSdk::current() asserts an engine, which may be gone by now, hence the tolerant lookup.
    // Forgetting the listener keeps the SDK from calling a destroyed object.
    if (auto* sdk = e ? e->findService<AdSdk>() : nullptr) sdk->forgetListener(this);
}

void TopBannerAd::setSize(int w, int h) {
    width_ = w;
    height_ = h;
}

void TopBannerAd::loadAd() {
    if (adId.empty()) return;
    // Cleared before the request, because the loaded callback may arrive before loadBanner()
    // returns and its true must survive. A failed load leaves it false.
    isLoaded = false;
    AdSdk::current().loadBanner(adId, width_, height_, this);
}

void TopBannerAd::showAd(const std::string&) { AdSdk::current().showBannerAtBottom(adId); }

void TopBannerAd::onBannerLoaded(const std::string& unitId) {
    LogUtil::Log(kTopBannerAdTag, "loaded " + AdUnitId::Fingerprint(unitId));
    isLoaded = true;
    fireLoadSuccess(unitId);
}

void TopBannerAd::onBannerLoadFailed(const std::string& unitId, const AdError& error) {
    LogUtil::Log(kTopBannerAdTag, "load failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    fireLoadError(unitId, error.code, error.message);
}

void TopBannerAd::onBannerShow(const std::string& unitId, const AdCallbackInfo&) {
    LogUtil::Log(kTopBannerAdTag, "show " + AdUnitId::Fingerprint(unitId));
    fireShow(unitId);
}

void TopBannerAd::onBannerClicked(const std::string& unitId, const AdCallbackInfo&) { fireClick(unitId); }
