/*
 * Hands the SDK's rewarded-video events to the wrapper registered for the unit id and sends load,
 * ready and show requests the other way. It keeps no state about loads or shows; that stays in the
 * wrappers, and the map under mutex_ only says who receives what. Events are forwarded by direct
 * calls, so a wrapper handles them on the thread the SDK used.
 */
#include "game/services/ads/WrapRewardVideoAd.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

WrapRewardVideoAd::WrapRewardVideoAd() : sdk_(&AdSdk::current()) { sdk_->setRewardVideoListener(this); }

WrapRewardVideoAd::~WrapRewardVideoAd() {
    // The SDK may already have gone with its engine; only a live one is told.
    engine::Engine* e = engine::Engine::current();
    // The address check also leaves the listener of a different SDK, under a newer engine,
    // untouched.
    if (e && e->findService<AdSdk>() == sdk_) sdk_->setRewardVideoListener(nullptr);
}

void WrapRewardVideoAd::setListener(const std::string& unitId, RewardVideoListener* listener) {
    std::lock_guard lock(mutex_);
    // The first wrapper keeps the unit; second is false for a later one, which gets a warning and
    // no events.
    if (!listeners_.emplace(unitId, listener).second)
        engine::Log::warn("WrapRewardVideoAd", "unit " + AdUnitId::Fingerprint(unitId) + " already has a listener; the new one is ignored");
}

void WrapRewardVideoAd::removeListener(const std::string& unitId, RewardVideoListener* listener) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(unitId);
    // Removes the entry only for the wrapper that owns it: if A is mapped and B was ignored, a
    // removal by B leaves A in place.
    if (it != listeners_.end() && it->second == listener) listeners_.erase(it);
}

// Returns a plain pointer used after the lock is released, so the wrapper must stay alive until
// its callback returns.
RewardVideoListener* WrapRewardVideoAd::find(const std::string& unitId) const {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(unitId);
    return it == listeners_.end() ? nullptr : it->second;
}

// The extras pass through unchanged; the caller has to put the user id and uuid in before the
// request.
void WrapRewardVideoAd::loadAd(const std::string& unitId, const AdSdk::Extras& extras) { sdk_->loadRewardVideo(unitId, extras); }
bool WrapRewardVideoAd::isAdReady(const std::string& unitId) { return sdk_->isRewardVideoReady(unitId); }
void WrapRewardVideoAd::showAd(const std::string& unitId, const std::string& scenario) { sdk_->showRewardVideo(unitId, scenario); }

void WrapRewardVideoAd::onRewardVideoLoaded(const std::string& unitId) {
    if (auto* l = find(unitId)) l->onRewardVideoLoaded(unitId);
}
void WrapRewardVideoAd::onRewardVideoLoadFailed(const std::string& unitId, const AdError& error) {
    if (auto* l = find(unitId)) l->onRewardVideoLoadFailed(unitId, error);
}
void WrapRewardVideoAd::onRewardVideoPlayStart(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onRewardVideoPlayStart(unitId, info);
}
void WrapRewardVideoAd::onRewardVideoPlayEnd(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onRewardVideoPlayEnd(unitId, info);
}
void WrapRewardVideoAd::onRewardVideoPlayFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onRewardVideoPlayFailed(unitId, error, info);
}
// The rewarded flag is passed on as it came; whether the close reaches the caller is decided in
// the wrapper.
void WrapRewardVideoAd::onRewardVideoClosed(const std::string& unitId, const AdCallbackInfo& info, bool rewarded) {
    if (auto* l = find(unitId)) l->onRewardVideoClosed(unitId, info, rewarded);
}
void WrapRewardVideoAd::onRewardVideoClicked(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onRewardVideoClicked(unitId, info);
}
// No order between reward and close is enforced here; TopVideoAd copes with either one coming
// first.
void WrapRewardVideoAd::onRewardVideoReward(const std::string& unitId, const AdCallbackInfo& info) {
    if (auto* l = find(unitId)) l->onRewardVideoReward(unitId, info);
}
