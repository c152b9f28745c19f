/*
 * Loads, shows and removes the game's ads through one wrapper per placement, made at first use and
 * kept. A show call plays an ad only if it is ready; otherwise it starts a load and returns. The
 * caller's close action is wrapped so that the wrapper's callbacks are cleared after it, and the
 * interstitials then load their next ad. Those wrapped actions reach the manager through life_, so
 * they can outlast it.
 */
#include "game/services/ads/AdManager.h"

#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/RewardNewManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/util/LogUtil.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/HostHooks.h"
#include "game/services/ads/AdBookkeeping.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"
#include "game/services/ads/ThreadManager.h"
#include "game/services/ads/TopBannerAd.h"
#include "game/services/ads/TopInterstitialAd.h"
#include "game/services/ads/TopNativeAd.h"
#include "game/services/ads/TopVideoAd.h"
#include "game/services/ads/WrapInterstitialAd.h"
#include "game/services/ads/WrapRewardVideoAd.h"

namespace {
constexpr std::string_view kAdManagerTag = "AdManager";
}

// life_ points back to this object; callbacks keep a weak reference to it instead of a bare this.
AdManager::AdManager() : life_(std::make_shared<AdManager*>(this)) {}

// Cleared before the members are destroyed, so a callback that runs during their destruction finds
// null and leaves the manager alone.
AdManager::~AdManager() { *life_ = nullptr; }

void AdManager::OnAwake() {
    // What the SDK's thread reaches is made here, on the main thread, so it never has to be
    // made over there.
    ThreadManager::Ins();
    AdSdk::current();
    WrapRewardVideoAd::Instance();
    WrapInterstitialAd::Instance();
    DotManager::Instance();
    CommDataManager::Instance();
    CommHttpManager::Instance();
    CommHttpDataManager::Instance();
    UserNetData::Instance();
    RewardNewManager::Instance();
    WithDrawManager::Instance();
}

void AdManager::OnStart() {
    std::string channel = HostHooks::getChannel();
    LogUtil::Log(kAdManagerTag, "channel " + channel);
    // On this channel the SDK gets no custom map at all.
    if (channel == "toutiao") return;
    AdSdk::current().setCustomMap({{"channel", channel}});
}

// ---------------------------------------------------------------- wrappers

TopVideoAd& AdManager::rewardWrapper() {
    // The unit id is read only when the wrapper is made; a later change of the id does not reach
    // an existing wrapper. The other wrappers work the same way.
    if (!mRewardAd) mRewardAd = std::make_unique<TopVideoAd>(AdUnitId::AD_ID_REWARD());
    return *mRewardAd;
}

TopInterstitialAd& AdManager::interstitialWrapper() {
    if (!mInterstitialAd) mInterstitialAd = std::make_unique<TopInterstitialAd>(AdUnitId::AD_ID_INTERSTITIAL());
    return *mInterstitialAd;
}

TopInterstitialAd& AdManager::newInterstitialWrapper() {
    if (!mNewInterstitialAd) mNewInterstitialAd = std::make_unique<TopInterstitialAd>(AdUnitId::AD_ID_NEW_INTERSTITIAL());
    return *mNewInterstitialAd;
}

TopNativeAd& AdManager::nativeWrapper() {
    if (!mNativeAd) mNativeAd = std::make_unique<TopNativeAd>(AdUnitId::AD_ID_NATIVE());
    return *mNativeAd;
}

// Starts a load for four placements, making their wrappers if needed. The banner is not among
// them; it has its own loadBanner().
void AdManager::cacheAd() {
    loadRewardAd();
    loadInterstitialAd();
    loadNativeAd();
    loadNewInterstitialAd();
}

void AdManager::loadRewardAd() { rewardWrapper().loadAd(); }
void AdManager::loadInterstitialAd() { interstitialWrapper().loadAd(); }
void AdManager::loadNewInterstitialAd() { newInterstitialWrapper().loadAd(); }
void AdManager::loadNativeAd() { nativeWrapper().loadAd(); }

void AdManager::loadNativeAd(UnitAction action) {
    // Set before the load starts, so that even a load that finishes at once finds the action.
    nativeWrapper().setOnAdLoadSuccess(std::move(action));
    nativeWrapper().loadAd();
}

// ---------------------------------------------------------------- readiness

bool AdManager::hasRewardAd() {
    // The load is requested even while showAd is off: the answer is then false, but an ad can
    // already be waiting when showAd is turned on. The other two checks do the same.
    bool ready = rewardWrapper().isAdReady();
    if (!ready) loadRewardAd();
    return showAd && ready;
}

bool AdManager::hasInterAd() {
    bool ready = interstitialWrapper().isAdReady();
    if (!ready) loadInterstitialAd();
    return showAd && ready;
}

bool AdManager::hasNewInterAd() {
    bool ready = newInterstitialWrapper().isAdReady();
    if (!ready) loadNewInterstitialAd();
    return showAd && ready;
}

// ---------------------------------------------------------------- shows

void AdManager::showRewardAd(UnitAction close, const std::string& locationName) {
    if (!showAd) {
        // The close action runs at once with an empty unit id, before the tip, so a caller can
        // tell this case from an ad that was really shown.
        if (close) close("");
        HostHooks::toast(kToastTooSoon);
        return;
    }
    // The wrapper may not exist yet; loadRewardAd() makes it. The close action is not called on
    // this path.
    if (!mRewardAd || !mRewardAd->isAdReady()) {
        HostHooks::toast(kToastNoAd);
        loadRewardAd();
        return;
    }
    std::weak_ptr<AdManager*> alive = life_;
    // The caller's action runs first and the manager is checked afterwards, because that action
    // may itself end the manager. Unlike the interstitials, no new load is started here.
    mRewardAd->setOnAdLoadClose([close, alive](const std::string& unitId) {
        if (close) close(unitId);
        auto self = alive.lock();
        if (!self || !*self) return;
        if (TopVideoAd* ad = (*self)->mRewardAd.get()) ad->clearShowCallbacks();
    });
    mRewardAd->showAd(locationName);
}

void AdManager::showInterstitialAd(UnitAction close, const std::string& locationName) {
    if (!showAd) {
        // With showAd off the close action still runs, with a fixed string in place of a unit id.
        // When merely no ad is ready, it does not run.
        if (close) close("111");
        return;
    }
    if (!mInterstitialAd || !mInterstitialAd->isAdReady()) {
        loadInterstitialAd();
        return;
    }
    std::weak_ptr<AdManager*> alive = life_;
    mInterstitialAd->setOnAdLoadClose([close, alive](const std::string& unitId) {
        if (close) close(unitId);
        auto self = alive.lock();
        if (!self || !*self || !(*self)->mInterstitialAd) return;
        (*self)->mInterstitialAd->clearShowCallbacks();
        (*self)->loadInterstitialAd();
    });
    mInterstitialAd->showAd(locationName);
}

void AdManager::showNewInterstitialAd(UnitAction close, const std::string& locationName) {
    // This placement does not look at showAd here; hasNewInterAd() does.
    if (!mNewInterstitialAd || !mNewInterstitialAd->isAdReady()) {
        loadNewInterstitialAd();
        return;
    }
    std::weak_ptr<AdManager*> alive = life_;
    // Same order as for the classic interstitial: the caller's action, the check that the manager
    // still exists, clearing, then the next load.
    mNewInterstitialAd->setOnAdLoadClose([close, alive](const std::string& unitId) {
        if (close) close(unitId);
        auto self = alive.lock();
        if (!self || !*self || !(*self)->mNewInterstitialAd) return;
        (*self)->mNewInterstitialAd->clearShowCallbacks();
        (*self)->loadNewInterstitialAd();
    });
    mNewInterstitialAd->showAd(locationName);
}

// ---------------------------------------------------------------- banner

void AdManager::loadBanner() {
    int w = adbook::screenWidth(), h = adbook::screenHeight();
    // Only screens more than twice as tall as wide get a banner: 1080 x 2400 (0.45) does, 1080 x
    // 2160 (exactly 0.5) does not. Without an engine both sizes are 0 and the call ends here.
    if (w <= 0 || h <= 0 || double(w) / double(h) >= 0.5) return;
    if (!mBannerAd) {
        mBannerAd = std::make_unique<TopBannerAd>(AdUnitId::AD_ID_BANNER());
        TopBannerAd* banner = mBannerAd.get();
        // Runs on the SDK's thread; the SDK puts the banner on screen on the main thread.
        mBannerAd->setOnAdLoadSuccess([banner](const std::string&) { banner->showAd(""); });
    }
    // Converts 150 canvas units to output pixels: on a 720-pixel-wide screen with a canvas 1080
    // wide, the height is 100. It is worked out on each call, so a changed screen size counts at
    // the next load.
    int bannerHeight = static_cast<int>(150.0 * w / adbook::canvasWidth());
    mBannerAd->setSize(w, bannerHeight);
    mBannerAd->loadAd();
}

// ---------------------------------------------------------------- native

void AdManager::showNativeAd(int height, const std::string& locationName, UnitAction click) {
    TopNativeAd& native = nativeWrapper();
    if (!native.isAdReady()) {
        // The click action is dropped here; the caller has to ask again once an ad is ready.
        native.loadAd();
        return;
    }
    // Must come before the click action is set, because removal clears it. This also means that a
    // call without a click action does not inherit the previous one. The removal requests a load
    // as well.
    removeNativeAd();
    if (click) native.setOnAdLoadClick(std::move(click));
    native.showNativeAd(height, locationName);
}

void AdManager::removeNativeAd() {
    removeNativeAdNoLoad();
    if (mNativeAd) mNativeAd->loadAd();
}

// Takes the ad down without asking for another. Both callbacks are cleared too, so a success
// action given to loadNativeAd() is forgotten even if its load is still running.
void AdManager::removeNativeAdNoLoad() {
    if (!mNativeAd) return;
    mNativeAd->removeAd();
    mNativeAd->setOnAdLoadClick(nullptr);
    mNativeAd->setOnAdLoadSuccess(nullptr);
}
