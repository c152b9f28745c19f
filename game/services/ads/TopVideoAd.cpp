/*
 * Follows one rewarded video from request to close and turns the SDK's events into bookkeeping,
 * analytics and the caller's callbacks. Requests leave through the shared WrapRewardVideoAd, which
 * routes the events back by unit id. loadAd ties the video to a user id and a uuid, play start
 * resets the flags of the show, and the reward and close events then meet in postClose. mutex_
 * guards the state between the two threads and is not held across calls to the SDK or to the
 * caller's callbacks.
 */
#include "game/services/ads/TopVideoAd.h"

#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/RewardNewManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/util/LogUtil.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdBookkeeping.h"
#include "game/services/ads/AdUnitId.h"
#include "game/services/ads/ThreadManager.h"
#include "game/services/ads/WrapRewardVideoAd.h"

namespace {
constexpr std::string_view kTopVideoAdTag = "TopVideoAd";
}

// Registers with adId and not with id, which has been moved from by the time the body runs.
TopVideoAd::TopVideoAd(std::string id) : adId(std::move(id)) { WrapRewardVideoAd::Instance().setListener(adId, this); }

TopVideoAd::~TopVideoAd() {
    // Existing() keeps a late destructor from creating the dispatcher again just to leave it.
    if (auto* d = WrapRewardVideoAd::Existing()) d->removeListener(adId, this);
}

bool TopVideoAd::isLoading() const {
    std::lock_guard lock(mutex_);
    return isLoading_;
}
bool TopVideoAd::isReward() const {
    std::lock_guard lock(mutex_);
    return isReward_;
}
bool TopVideoAd::isClose() const {
    std::lock_guard lock(mutex_);
    return isClose_;
}
double TopVideoAd::lastLoadTime() const {
    std::lock_guard lock(mutex_);
    return lastLoadTime_;
}
std::string TopVideoAd::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}
std::string TopVideoAd::uuId() const {
    std::lock_guard lock(mutex_);
    return uuId_;
}

void TopVideoAd::loadAd() {
    if (adId.empty()) return;
    double now = adbook::clockNow();
    // Read once, so the check of the pending load, the extras and loadedFor_ all name the same
    // user.
    const std::int64_t user = CommHttpDataManager::Instance().getUserInfo().ID;
    {
        std::lock_guard lock(mutex_);
        // A load started before the login (or a bind that moved the device to another account)
        // would be confirmed to the old user id; that one is not waited for.
        if (isLoading_ && now - lastLoadTime_ < kLostLoadSeconds && loadedFor_ == user) return;
        isLoading_ = false;
    }
    // The server recognises the impression by uuId in its reward callback, so a loaded ad keeps
    // the id it was loaded with until it has been shown.
    bool ready = isAdReady();
    std::string uuid;
    {
        std::lock_guard lock(mutex_);
        // ready has to be computed before loadedFor_ changes below, since isAdReady compares
        // against it. With a video loaded for user 7 and user 9 now logged in, ready is false and
        // a new uuid is made.
        if (!ready || uuId_.empty()) uuId_ = adbook::newUuid();
        uuid = uuId_;
        loadedFor_ = user;
    }
    int appId = adbook::serverAppId();
    // The uuid travels both alone and behind the app id: app id 12 and uuid "ab-1" give
    // UserExtraData "12_ab-1".
    AdSdk::Extras extras{
        {"UserId", std::to_string(user)},
        {"UserExtraData", std::to_string(appId) + "_" + uuid},
        {"thirdUserId", std::to_string(appId)},
        {"extraData", uuid},
    };
    WrapRewardVideoAd::Instance().loadAd(adId, extras);
    std::lock_guard lock(mutex_);
    isLoading_ = true;
    lastLoadTime_ = now;
}

void TopVideoAd::showAd(const std::string& location) {
    {
        // Stored before the SDK is asked to show, because play start reads it for the analytics
        // event.
        std::lock_guard lock(mutex_);
        location_ = location;
    }
    WrapRewardVideoAd::Instance().showAd(adId, location);
}

bool TopVideoAd::isAdReady() {
    if (adId.empty() || !WrapRewardVideoAd::Instance().isAdReady(adId)) return false;
    const std::int64_t user = CommHttpDataManager::Instance().getUserInfo().ID;
    // Taken only after the SDK and the user data have been asked; a caller must not hold mutex_
    // here, as it is not recursive.
    std::lock_guard lock(mutex_);
    return loadedFor_ == user;
}

void TopVideoAd::onRewardVideoLoaded(const std::string& unitId) {
    LogUtil::Log(kTopVideoAdTag, "loaded " + AdUnitId::Fingerprint(unitId));
    {
        std::lock_guard lock(mutex_);
        isLoading_ = false;
    }
    fireLoadSuccess(unitId);
}

void TopVideoAd::onRewardVideoLoadFailed(const std::string& unitId, const AdError& error) {
    LogUtil::Log(kTopVideoAdTag, "load failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    {
        std::lock_guard lock(mutex_);
        // Cleared before the handlers run, so that one which retries with loadAd does not find the
        // failed load still pending.
        isLoading_ = false;
    }
    fireLoadError(unitId, error.code, error.message);
    DotManager::Instance().sendEvent("ad_rv_fill_failed", DottingType::Tga);
}

void TopVideoAd::onRewardVideoPlayStart(const std::string& unitId, const AdCallbackInfo& info) {
    LogUtil::Log(kTopVideoAdTag, "play start " + AdUnitId::Fingerprint(unitId));
    DataManager::Send_DNU_RV();
    DataManager::addRv();
    RewardNewManager::Instance().saveProportion(info.publisherRevenue);
    std::string location;
    {
        std::lock_guard lock(mutex_);
        // The three flags belong to one show and are reset together; clearing closePosted_ is what
        // lets postClose deliver again.
        isReward_ = false;
        isClose_ = false;
        closePosted_ = false;
        location = location_;
    }
    fireShow(unitId);
    DotManager& dot = DotManager::Instance();
    dot.sendEvent("ad_rv_show", DottingType::Af);
    dot.sendEvent("ad_rv_show", DottingType::Tga, {{"rv_location", location}});
    dot.sendEvent("ad_count", DottingType::Tga);
}

void TopVideoAd::onRewardVideoReward(const std::string& unitId, const AdCallbackInfo& info) {
    LogUtil::Log(kTopVideoAdTag, "reward " + AdUnitId::Fingerprint(unitId));
    DotManager::Instance().sendILRD(info);
    WithDrawManager& wd = WithDrawManager::Instance();
    // The revenue and uuid are handed over before fireReward, so a reward handler that reads them
    // from WithDrawManager finds those of this video.
    wd.lastEcpm = info.publisherRevenue;
    wd.uuId = uuId();
    CommDataManager::Instance().setRvCount(-1);
    CommHttpManager::Instance().addRvCount();
    UserNetData::Instance().addAdCount();
    fireReward(unitId);
    bool closed;
    {
        // Setting isReward_ and reading isClose_ under one lock mirrors onRewardVideoClosed, so
        // whichever event comes second sees the flag of the first. After a close without the flag,
        // closed is true here and the reward posts the close.
        std::lock_guard lock(mutex_);
        isReward_ = true;
        closed = isClose_;
    }
    if (closed) postClose(unitId);
}

void TopVideoAd::onRewardVideoClosed(const std::string& unitId, const AdCallbackInfo&, bool rewarded) {
    LogUtil::Log(kTopVideoAdTag, std::string("closed ") + AdUnitId::Fingerprint(unitId) + (rewarded ? " rewarded" : " without reward flag"));
    bool deliver;
    {
        std::lock_guard lock(mutex_);
        // A reward that came before a close without the flag has earned the close already.
        deliver = rewarded || isReward_;
        // Remembered only when the close is held back; a later reward then delivers it, and
        // without one nothing is posted.
        if (!deliver) isClose_ = true;
    }
    if (deliver) postClose(unitId);
}

void TopVideoAd::postClose(const std::string& unitId) {
    {
        std::lock_guard lock(mutex_);
        // Checked and set under one lock, so a repeated close or a reward after a delivered close
        // cannot post twice in the same show.
        if (closePosted_) return;
        closePosted_ = true;
    }
    UnitAction close = onAdLoadClose();
    if (!close) return;
    // The callback and the unit id are captured by value, so the posted task does not touch this
    // object and can run after it is gone.
    ThreadManager::runOnMainThread([close, unitId] { close(unitId); });
}

void TopVideoAd::onRewardVideoClicked(const std::string& unitId, const AdCallbackInfo&) {
    // The handler is optional and runs on the main thread; the analytics event is sent from the
    // calling thread either way.
    if (UnitAction click = onAdLoadClick()) ThreadManager::runOnMainThread([click, unitId] { click(unitId); });
    DotManager::Instance().sendEvent("ad_rv_click", DottingType::Af);
}

void TopVideoAd::onRewardVideoPlayFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo&) {
    LogUtil::Log(kTopVideoAdTag, "play failed " + AdUnitId::Fingerprint(unitId) + " " + error.code + " " + error.message);
    DotManager::Instance().sendEvent("ad_rv_show_failed", DottingType::None);
}

void TopVideoAd::onRewardVideoPlayEnd(const std::string& unitId, const AdCallbackInfo&) { LogUtil::Log(kTopVideoAdTag, "play end " + AdUnitId::Fingerprint(unitId)); }
