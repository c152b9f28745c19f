/*
 * Loads a native ad at a pixel size, draws it near the bottom of the screen and passes the SDK's
 * events on as callbacks and analytics. A show uses the size stored by the last load; when nothing
 * is ready it starts a load and draws nothing. The state under mutex_ is shared with the SDK's
 * callbacks, and the lock is released before the SDK or a handler is called.
 */
#include "game/services/ads/TopNativeAd.h"

#include <cmath>

#include "engine/loop/Engine.h"
#include "game/framework/util/LogUtil.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdBookkeeping.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

namespace {
constexpr std::string_view kTopNativeAdTag = "TopNativeAd";
}

TopNativeAd::~TopNativeAd() {
    engine::Engine* e = engine::Engine::current();
    // loadNative was handed this object as its listener, so a living SDK has to drop the pointer;
    // with the engine or the service gone there is nobody to tell.
    if (auto* sdk = e ? e->findService<AdSdk>() : nullptr) sdk->forgetListener(this);
}

bool TopNativeAd::isLoading() const {
    std::lock_guard lock(mutex_);
    return isLoading_;
}
int TopNativeAd::newAdWidth() const {
    std::lock_guard lock(mutex_);
    return newAdWidth_;
}
int TopNativeAd::newAdHeight() const {
    std::lock_guard lock(mutex_);
    return newAdHeight_;
}
bool TopNativeAd::hasView() const {
    std::lock_guard lock(mutex_);
    return view_;
}
std::string TopNativeAd::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

bool TopNativeAd::isAdReady() { return !adId.empty() && AdSdk::current().isNativeReady(adId); }

void TopNativeAd::loadAd() {
    if (adId.empty() || isLoading() || isAdReady()) return;
    // On a screen 2160 wide with a canvas 1080 wide the factor is 2, which makes the ad 2160 x
    // 1212 pixels.
    float factor = adbook::screenWidth() / adbook::canvasWidth();
    int w = static_cast<int>(std::lround(adWidth * factor));
    int h = static_cast<int>(std::lround(adHeight * factor));
    {
        std::lock_guard lock(mutex_);
        newAdWidth_ = w;
        newAdHeight_ = h;
        // Set before the request, so that a callback arriving during loadNative clears the flag
        // and is not overwritten afterwards.
        isLoading_ = true;
    }
    AdSdk::current().loadNative(adId, w, h, this);
}

void TopNativeAd::showAd(const std::string& location) { showNativeAd(0, location); }

void TopNativeAd::showNativeAd(int height, const std::string& location) {
    if (!isAdReady()) {
        loadAd();
        return;
    }
    // Takes down a view still on screen before view_ is set for the new one; it locks mutex_
    // itself, so it has to run outside the block below.
    removeAd();
    int w, h;
    {
        std::lock_guard lock(mutex_);
        location_ = location;
        w = newAdWidth_;
        h = newAdHeight_;
        view_ = true;
    }
    // With a 2160 x 3840 screen, a 2160 x 1212 ad and height 100, x is 0 and y is 3840 - 100 -
    // 1212 = 2528.
    AdPixelRect box{(adbook::screenWidth() - w) / 2, adbook::screenHeight() - height - h, w, h};
    AdSdk::current().renderNative(adId, box);
}

void TopNativeAd::removeAd() {
    {
        std::lock_guard lock(mutex_);
        if (!view_) return;
        view_ = false;
    }
    AdSdk::current().removeNative(adId);
}

void TopNativeAd::onNativeLoaded(const std::string& unitId) {
    LogUtil::Log(kTopNativeAdTag, "loaded " + AdUnitId::Fingerprint(unitId));
    {
        std::lock_guard lock(mutex_);
        isLoading_ = false;
    }
    fireLoadSuccess(unitId);
}

void TopNativeAd::onNativeLoadFailed(const std::string& unitId, const AdError& error) {
    LogUtil::Log(kTopNativeAdTag, "load failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    {
        std::lock_guard lock(mutex_);
        // Cleared before the error is fired, so a handler that calls loadAd again is not turned
        // away as still loading.
        isLoading_ = false;
    }
    fireLoadError(unitId, error.code, error.message);
}

void TopNativeAd::onNativeShow(const std::string& unitId, const AdCallbackInfo& info) {
    fireShow(unitId);
    DotManager& dot = DotManager::Instance();
    dot.sendEvent("ad_native_show", DottingType::Tga, {{"native_location", location()}});
    dot.sendEvent("ad_native_show", DottingType::Af);
    dot.sendILRD(info);
}

void TopNativeAd::onNativeClicked(const std::string& unitId, const AdCallbackInfo&) { fireClick(unitId); }
