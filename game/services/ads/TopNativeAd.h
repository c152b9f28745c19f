#pragma once
// The native ad: loaded at the design size 1080 x 606 converted to pixels, rendered into a box
// centred horizontally whose bottom edge lies `height` pixels above the bottom of the screen.
// A pending native load has no time-out.

#include <mutex>
#include <string>

#include "game/services/ads/AdSdk.h"
#include "game/services/ads/NativeAdWrap.h"

class TopNativeAd final : public NativeAdWrap, public NativeListener {
public:
    explicit TopNativeAd(std::string id) : adId(std::move(id)) {}
    ~TopNativeAd() override;

    void loadAd() override;
    void showAd(const std::string& location) override;  // at the bottom edge
    bool isAdReady() override;
    void showNativeAd(int height, const std::string& location) override;
    void removeAd() override;

    const std::string adId;
    static constexpr float adWidth = 1080;  // design size
    static constexpr float adHeight = 606;
    bool isLoading() const;
    int newAdWidth() const;   // pixels of the last load
    int newAdHeight() const;
    bool hasView() const;
    std::string location() const;

    void onNativeLoaded(const std::string& unitId) override;
    void onNativeLoadFailed(const std::string& unitId, const AdError& error) override;
    void onNativeShow(const std::string& unitId, const AdCallbackInfo& info) override;
    void onNativeClicked(const std::string& unitId, const AdCallbackInfo& info) override;

private:
    mutable std::mutex mutex_;
    bool isLoading_ = false;
    bool view_ = false;
    int newAdWidth_ = 0, newAdHeight_ = 0;
    std::string location_;
};
