#pragma once
// The one facade through which the game shows ads: a rewarded video, the classic and the "new"
// interstitial, a bottom banner and a native ad, each kept by its wrapper (made on first use,
// alive as long as the manager). It grants no reward itself: the caller pays in its close
// callback, after asking the game server about the impression.
//
// Callers ask the readiness query (hasRewardAd, hasInterAd, hasNewInterAd) before showing. A
// show sets the callbacks for that ad; the manager's close hook clears them when it closes, so a
// later show never calls an earlier caller. close actions run on the main thread.
//
// Lives on the persistent "SingletonRoot" node (a scene may place it there to preset showAd).

#include <functional>
#include <memory>
#include <string>

#include "game/framework/util/SingletonRooted.h"
#include "game/services/ads/AdWrap.h"

class TopVideoAd;
class TopInterstitialAd;
class TopBannerAd;
class TopNativeAd;

class AdManager : public SingletonRooted<AdManager> {
public:
    using UnitAction = AdWrap::UnitAction;

    static constexpr const char* kToastTooSoon = "不要太着急";
    static constexpr const char* kToastNoAd = "网络异常";

    AdManager();
    ~AdManager() override;

    bool showAd = true;  // master switch

    void initAd() { cacheAd(); }
    // Makes and loads the rewarded, classic interstitial, native and new interstitial wrappers.
    void cacheAd();

    // True when showAd is set and the placement is ready; a placement that is not ready starts
    // loading.
    bool hasRewardAd();
    bool hasInterAd();
    bool hasNewInterAd();

    void loadRewardAd();
    void loadInterstitialAd();
    void loadNewInterstitialAd();
    void loadNativeAd();
    void loadNativeAd(UnitAction action);  // action: the native wrapper's load-success callback

    void showRewardAd(UnitAction close, const std::string& locationName);
    void showInterstitialAd(UnitAction close, const std::string& locationName);
    void showNewInterstitialAd(UnitAction close, const std::string& locationName);

    // Screens narrower than 1:2 only: loads the bottom banner, which shows itself when loaded.
    void loadBanner();

    void showNativeAd(int height, const std::string& locationName, UnitAction click);
    void removeNativeAd();
    void removeNativeAdNoLoad();

    TopVideoAd* rewardAd() const { return mRewardAd.get(); }
    TopInterstitialAd* interstitialAd() const { return mInterstitialAd.get(); }
    TopInterstitialAd* newInterstitialAd() const { return mNewInterstitialAd.get(); }
    TopBannerAd* bannerAd() const { return mBannerAd.get(); }
    TopNativeAd* nativeAd() const { return mNativeAd.get(); }

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    TopVideoAd& rewardWrapper();
    TopInterstitialAd& interstitialWrapper();
    TopInterstitialAd& newInterstitialWrapper();
    TopNativeAd& nativeWrapper();

    std::unique_ptr<TopInterstitialAd> mInterstitialAd;
    std::unique_ptr<TopVideoAd> mRewardAd;
    std::unique_ptr<TopBannerAd> mBannerAd;
    std::unique_ptr<TopNativeAd> mNativeAd;
    std::unique_ptr<TopInterstitialAd> mNewInterstitialAd;
    // Close hooks run later on the main thread; they do nothing once the manager is gone.
    std::shared_ptr<AdManager*> life_;
};
