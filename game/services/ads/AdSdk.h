#pragma once
// The ad-mediation SDK as the game's wrappers see it: rewarded video, interstitial, banner and
// native placements addressed by unit id.
//
// Threads: requests may be made from any thread; callbacks arrive on the SDK's own thread. The
// rewarded and interstitial formats have one listener each (the dispatchers); banner and native
// listeners are given per load. After a listener has been removed (or replaced) no callback to it
// is in flight and none follows.

#include <map>
#include <string>

#include "game/services/ads/AdCallbackInfo.h"

struct AdError {
    std::string code;
    std::string message;
};

class RewardVideoListener {
public:
    virtual ~RewardVideoListener() = default;
    virtual void onRewardVideoLoaded(const std::string& unitId) = 0;
    virtual void onRewardVideoLoadFailed(const std::string& unitId, const AdError& error) = 0;
    virtual void onRewardVideoPlayStart(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onRewardVideoPlayEnd(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onRewardVideoPlayFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) = 0;
    // `rewarded`: the SDK's own flag that this impression earned its reward.
    virtual void onRewardVideoClosed(const std::string& unitId, const AdCallbackInfo& info, bool rewarded) = 0;
    virtual void onRewardVideoClicked(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onRewardVideoReward(const std::string& unitId, const AdCallbackInfo& info) = 0;
};

class InterstitialListener {
public:
    virtual ~InterstitialListener() = default;
    virtual void onInterstitialLoaded(const std::string& unitId) = 0;
    virtual void onInterstitialLoadFailed(const std::string& unitId, const AdError& error) = 0;
    virtual void onInterstitialShow(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialShowFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialClosed(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialClicked(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialVideoStart(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialVideoEnd(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onInterstitialVideoFailed(const std::string& unitId, const AdError& error) = 0;
};

class BannerListener {
public:
    virtual ~BannerListener() = default;
    virtual void onBannerLoaded(const std::string& unitId) = 0;
    virtual void onBannerLoadFailed(const std::string& unitId, const AdError& error) = 0;
    virtual void onBannerShow(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onBannerClicked(const std::string& unitId, const AdCallbackInfo& info) = 0;
};

class NativeListener {
public:
    virtual ~NativeListener() = default;
    virtual void onNativeLoaded(const std::string& unitId) = 0;
    virtual void onNativeLoadFailed(const std::string& unitId, const AdError& error) = 0;
    virtual void onNativeShow(const std::string& unitId, const AdCallbackInfo& info) = 0;
    virtual void onNativeClicked(const std::string& unitId, const AdCallbackInfo& info) = 0;
};

// A box on the screen in pixels of the output, y down, (x, y) the top-left corner.
struct AdPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AdPixelRect&) const = default;
};

class AdSdk {
public:
    using Extras = std::map<std::string, std::string>;

    virtual ~AdSdk() = default;

    // The SDK of the current engine: the implementation the program bound to this interface.
    static AdSdk& current();

    // Key/value data the SDK attaches to every request (the channel).
    virtual void setCustomMap(const Extras& map) = 0;

    virtual void setRewardVideoListener(RewardVideoListener* listener) = 0;
    // `extras` travel with the request to the reward callback of the game server.
    virtual void loadRewardVideo(const std::string& unitId, const Extras& extras) = 0;
    virtual bool isRewardVideoReady(const std::string& unitId) = 0;
    virtual void showRewardVideo(const std::string& unitId, const std::string& scenario) = 0;

    virtual void setInterstitialListener(InterstitialListener* listener) = 0;
    virtual void loadInterstitial(const std::string& unitId) = 0;
    virtual bool isInterstitialReady(const std::string& unitId) = 0;
    virtual void showInterstitial(const std::string& unitId, const std::string& scenario) = 0;

    // Each load replaces the banner of that unit; a loaded banner shows when asked.
    virtual void loadBanner(const std::string& unitId, int widthPx, int heightPx, BannerListener* listener) = 0;
    virtual void showBannerAtBottom(const std::string& unitId) = 0;
    virtual void removeBanner(const std::string& unitId) = 0;

    virtual void loadNative(const std::string& unitId, int widthPx, int heightPx, NativeListener* listener) = 0;
    virtual bool isNativeReady(const std::string& unitId) = 0;
    // Draws the loaded native ad into `box` on a white background; the ad is used up by it.
    virtual void renderNative(const std::string& unitId, const AdPixelRect& box) = 0;
    virtual void removeNative(const std::string& unitId) = 0;
    // Forget `listener` for every unit it was given to (the listener is going away).
    virtual void forgetListener(BannerListener* listener) = 0;
    virtual void forgetListener(NativeListener* listener) = 0;
};
