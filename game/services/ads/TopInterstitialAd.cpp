/*
 * Runs one interstitial placement: requests go out through the shared WrapInterstitialAd, which
 * also brings the SDK's events back to the listener registered for the unit id. The events update
 * the loading state, fire the AdWrap callbacks and report analytics. The mutex guards the loading
 * flag, load time and location, which the game's thread and the SDK's thread both use. Only the
 * close callback is carried to the main thread; the others run on the thread that delivers the
 * event.
 */
#include "game/services/ads/TopInterstitialAd.h"

#include "game/data/DataManager.h"
#include "game/framework/util/LogUtil.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdBookkeeping.h"
#include "game/services/ads/AdUnitId.h"
#include "game/services/ads/ThreadManager.h"
#include "game/services/ads/WrapInterstitialAd.h"

namespace {
constexpr std::string_view kTopInterstitialAdTag = "TopInterstitialAd";
}

TopInterstitialAd::TopInterstitialAd(std::string id) : adId(std::move(id)) { WrapInterstitialAd::Instance().setListener(adId, this); }

TopInterstitialAd::~TopInterstitialAd() {
    // Goes through Existing() and accepts null, so destruction works when the dispatcher is
    // already gone. Passing this along with the id says which listener is meant, as another
    // wrapper may use the same id.
    if (auto* d = WrapInterstitialAd::Existing()) d->removeListener(adId, this);
}

bool TopInterstitialAd::isLoading() const {
    std::lock_guard lock(mutex_);
    return isLoading_;
}
double TopInterstitialAd::lastLoadTime() const {
    std::lock_guard lock(mutex_);
    return lastLoadTime_;
}
std::string TopInterstitialAd::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

void TopInterstitialAd::loadAd() {
    if (adId.empty()) return;
    double now = adbook::clockNow();
    {
        std::lock_guard lock(mutex_);
        // A pending request blocks new ones only for kLostLoadSeconds; after that it counts as
        // lost. If the last load was at 100 s, a call at 100 + kLostLoadSeconds goes through even
        // though no answer came.
        if (isLoading_ && now - lastLoadTime_ < kLostLoadSeconds) return;
        isLoading_ = false;
    }
    WrapInterstitialAd::Instance().loadAd(adId);
    std::lock_guard lock(mutex_);
    isLoading_ = true;
    lastLoadTime_ = now;
}

void TopInterstitialAd::showAd(const std::string& location) {
    {
        std::lock_guard lock(mutex_);
        // Stored before the ad is shown, because onInterstitialShow() reports it and may run on
        // another thread at once.
        location_ = location;
    }
    WrapInterstitialAd::Instance().showAd(adId, location);
}

// An empty id is never ready, and the dispatcher is not asked about it.
bool TopInterstitialAd::isAdReady() { return !adId.empty() && WrapInterstitialAd::Instance().isAdReady(adId); }

void TopInterstitialAd::onInterstitialLoaded(const std::string& unitId) {
    LogUtil::Log(kTopInterstitialAdTag, "loaded " + AdUnitId::Fingerprint(unitId));
    {
        std::lock_guard lock(mutex_);
        // Cleared before the callback fires, so a callback that calls loadAd() is not turned away
        // as already loading. The lock is released first, since loadAd() takes it again and
        // std::mutex is not recursive.
        isLoading_ = false;
    }
    fireLoadSuccess(unitId);
}

void TopInterstitialAd::onInterstitialLoadFailed(const std::string& unitId, const AdError& error) {
    LogUtil::Log(kTopInterstitialAdTag, "load failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    {
        std::lock_guard lock(mutex_);
        isLoading_ = false;
    }
    fireLoadError(unitId, error.code, error.message);
    DotManager::Instance().sendEvent("ad_inter_fill_failed", DottingType::Tga);
}

void TopInterstitialAd::onInterstitialShow(const std::string& unitId, const AdCallbackInfo& info) {
    fireShow(unitId);
    DotManager& dot = DotManager::Instance();
    // The show is reported twice, and only the Tga event carries the location. location() returns
    // a copy made under the lock, so a later showAd() cannot change it during the send.
    dot.sendEvent("ad_inter_show", DottingType::Tga, {{"inter_location", location()}});
    dot.sendEvent("ad_inter_show", DottingType::Af);
    dot.sendEvent("ad_count", DottingType::Tga);
    dot.sendILRD(info);
    DataManager::addInter();
}

void TopInterstitialAd::onInterstitialClosed(const std::string& unitId, const AdCallbackInfo&) {
    LogUtil::Log(kTopInterstitialAdTag, "closed " + AdUnitId::Fingerprint(unitId));
    // The callback is copied here, on the delivering thread, so clearing it before the queued
    // action runs does not cancel this close. The lambda holds its own copy of the id, because the
    // reference may not outlive this call. With no callback set, nothing is queued.
    if (UnitAction close = onAdLoadClose()) ThreadManager::runOnMainThread([close, unitId] { close(unitId); });
}

void TopInterstitialAd::onInterstitialClicked(const std::string& unitId, const AdCallbackInfo&) {
    fireClick(unitId);
    DotManager::Instance().sendEvent("ad_inter_click", DottingType::Af);
}

void TopInterstitialAd::onInterstitialShowFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo&) {
    LogUtil::Log(kTopInterstitialAdTag, "show failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    DotManager::Instance().sendEvent("ad_inter_show_failed", DottingType::None);
}

void TopInterstitialAd::onInterstitialVideoStart(const std::string& unitId, const AdCallbackInfo&) { LogUtil::Log(kTopInterstitialAdTag, "video start " + AdUnitId::Fingerprint(unitId)); }
void TopInterstitialAd::onInterstitialVideoEnd(const std::string& unitId, const AdCallbackInfo&) { LogUtil::Log(kTopInterstitialAdTag, "video end " + AdUnitId::Fingerprint(unitId)); }
void TopInterstitialAd::onInterstitialVideoFailed(const std::string& unitId, const AdError& error) {
    LogUtil::Log(kTopInterstitialAdTag, "video failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
}
