#pragma once
// The one listener of the SDK's interstitials, for both interstitial placements: forwards each
// callback to the wrapper mapped for its unit id (dropped when there is none) and passes requests
// straight through. Made on first use, on the main thread; a second wrapper for a mapped unit id
// is ignored.

#include <map>
#include <mutex>
#include <string>

#include "game/framework/util/Singleton.h"
#include "game/services/ads/AdSdk.h"

class WrapInterstitialAd : public Singleton<WrapInterstitialAd>, public InterstitialListener {
public:
    ~WrapInterstitialAd() override;

    static WrapInterstitialAd* Existing() { return instance.get(); }

    void setListener(const std::string& unitId, InterstitialListener* listener);
    void removeListener(const std::string& unitId, InterstitialListener* listener);

    void loadAd(const std::string& unitId);
    bool isAdReady(const std::string& unitId);
    void showAd(const std::string& unitId, const std::string& scenario);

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
    friend class Singleton<WrapInterstitialAd>;
    WrapInterstitialAd();
    InterstitialListener* find(const std::string& unitId) const;

    AdSdk* sdk_;
    mutable std::mutex mutex_;
    std::map<std::string, InterstitialListener*> listeners_;
};
