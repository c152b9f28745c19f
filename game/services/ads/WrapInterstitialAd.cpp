/*
 * Shares the SDK's interstitial events out among the placement wrappers by unit id. The
 * constructor keeps the SDK pointer and registers this object; wrappers then add themselves to a
 * map that both they and the SDK's callbacks reach under mutex_. The map holds raw pointers it
 * does not own, so a wrapper has to remove itself before it is destroyed.
 */
#include "game/services/ads/WrapInterstitialAd.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

WrapInterstitialAd::WrapInterstitialAd() : sdk_(&AdSdk::current()) { sdk_->setInterstitialListener(this); }

WrapInterstitialAd::~WrapInterstitialAd() {
    engine::Engine* e = engine::Engine::current();
    // sdk_ may point to an SDK that has gone, so it is only compared until the current engine is
    // found to hold the same one.
    if (e && e->findService<AdSdk>() == sdk_) sdk_->setInterstitialListener(nullptr);
}

void WrapInterstitialAd::setListener(const std::string& unitId, InterstitialListener* listener) {
    std::lock_guard lock(mutex_);
    // emplace leaves an existing entry alone, so registering the same wrapper twice also ends in
    // the warning and changes nothing.
    if (!listeners_.emplace(unitId, listener).second)
        engine::Log::warn("WrapInterstitialAd", "unit " + AdUnitId::Fingerprint(unitId) + " already has a listener; the new one is ignored");
}

void WrapInterstitialAd::removeListener(const std::string& unitId, InterstitialListener* listener) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(unitId);
    // The pointer is compared so that an ignored second wrapper, on its way out, does not remove
    // the entry of the first.
    if (it != listeners_.end() && it->second == listener) listeners_.erase(it);
}

// The lock covers the lookup alone. The callback runs after it is released, so a handler may call
// setListener or removeListener without a deadlock.
InterstitialListener* WrapInterstitialAd::find(const std::string& unitId) const {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(unitId);
    return it == listeners_.end() ? nullptr : it->second;
}

// Requests do not consult the map: a unit without a wrapper is still loaded, but its events go
// nowhere.
void WrapInterstitialAd::loadAd(const std::string& unitId) { sdk_->loadInterstitial(unitId); }
bool WrapInterstitialAd::isAdReady(const std::string& unitId) { return sdk_->isInterstitialReady(unitId); }
void WrapInterstitialAd::showAd(const std::string& unitId, const std::string& scenario) { sdk_->showInterstitial(unitId, scenario); }

// Each event looks its wrapper up anew, so one removed between load and close misses the later
// events.
void WrapInterstitialAd::onInterstitialLoaded(const std::string& unitId) {
    if (auto* l = find(unitId)) l->onInterstitialLoaded(unitId);
}
void WrapInterstitialAd::onInterstitialLoadFailed(const std::string& unitId, const AdError& error) {
    if (auto* l = find(unitId)) l->onInterstitialLoadFailed(unitId, error);
}
void WrapInterstitialAd::onInterstitialShow(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialShow(unitId, info);
}
void WrapInterstitialAd::onInterstitialShowFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialShowFailed(unitId, error, info);
}
void WrapInterstitialAd::onInterstitialClosed(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialClosed(unitId, info);
}
void WrapInterstitialAd::onInterstitialClicked(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialClicked(unitId, info);
}
void WrapInterstitialAd::onInterstitialVideoStart(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialVideoStart(unitId, info);
}
void WrapInterstitialAd::onInterstitialVideoEnd(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onInterstitialVideoEnd(unitId, info);
}
void WrapInterstitialAd::onInterstitialVideoFailed(const std::string& unitId, const AdError& error) {
    if (auto* l = find(unitId)) l->onInterstitialVideoFailed(unitId, error);
}
