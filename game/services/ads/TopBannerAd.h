#pragma once
// The bottom banner. Each load asks for a banner of the size set last; a loaded banner marks
// itself loaded and calls the load-success callback (the manager shows it from there).

#include <atomic>
#include <string>

#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdWrap.h"

class TopBannerAd final : public AdWrap, public BannerListener {
public:
    explicit TopBannerAd(std::string id) : adId(std::move(id)) {}
    ~TopBannerAd() override;

    void setSize(int widthPx, int heightPx);
    void loadAd() override;
    void showAd(const std::string& location) override;  // at the bottom of the screen
    bool isAdReady() override { return isLoaded; }

    const std::string adId;
    std::atomic<bool> isLoaded{false};
    int widthPx() const { return width_; }
    int heightPx() const { return height_; }

    void onBannerLoaded(const std::string& unitId) override;
    void onBannerLoadFailed(const std::string& unitId, const AdError& error) override;
    void onBannerShow(const std::string& unitId, const AdCallbackInfo& info) override;
    void onBannerClicked(const std::string& unitId, const AdCallbackInfo& info) override;

private:
    int width_ = 0, height_ = 0;
};
