#pragma once
// An interstitial placement (the classic one and the "new" one are both this wrapper).
// Threads: loadAd/showAd/isAdReady on the main thread; the SDK events on the SDK's thread, the
// close carried to the main thread.

#include <mutex>
#include <string>

#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdWrap.h"

class TopInterstitialAd final : public AdWrap, public InterstitialListener {
public:
    static constexpr double kLostLoadSeconds = 300;

    explicit TopInterstitialAd(std::string adId);
    ~TopInterstitialAd() override;

    void loadAd() override;
    void showAd(const std::string& location) override;
    bool isAdReady() override;

    const std::string adId;
    bool isLoading() const;
    double lastLoadTime() const;
    std::string location() const;

    void onInterstitialLoaded(const std::string& unitId) override;
    void onInterstitialLoadFailed(const std::string& unitId, const AdError& error) override;
    void onInterstitialShow(const std::string& unitId, const AdCallbackInfo& info) override;
    void onInterstitialShowFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) override;
    void onInterstitialClosed(const std::string& unitId, const AdCallbackInfo& info) override;
    void onInterstitialClicked(const std::string& unitId, const AdCallbackInfo& info) override;
    void onInterstitialVideoStart(const std::string& unitId, const AdCallbackInfo& info) override;
    void onInterstitialVideoEnd(const std::string& unitId, const AdCallbackInfo& info) override;
    void onInterstitialVideoFailed(const std::string& unitId, const AdError& error) override;

private:
    mutable std::mutex mutex_;
    bool isLoading_ = false;
    double lastLoadTime_ = 0;
    std::string location_;
};
