#pragma once
// The rewarded-video placement.
//
// Per show: ready -> playing (isReward and isClose cleared at play start) -> rewarded and/or
// closed. The caller's close runs on the main thread once per show: at the close when the SDK
// marks it rewarded (or the reward already came), else when a reward follows the close. A video
// closed without any reward never calls it. The reward bookkeeping runs before the close is
// posted, so the close always finds it done.
//
// Threads: loadAd/showAd/isAdReady on the main thread; the SDK events on the SDK's thread.

#include <cstdint>
#include <mutex>
#include <string>

#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdWrap.h"

class TopVideoAd final : public AdWrap, public RewardVideoListener {
public:
    // A pending load older than this counts as lost.
    static constexpr double kLostLoadSeconds = 300;

    explicit TopVideoAd(std::string adId);
    ~TopVideoAd() override;

    void loadAd() override;
    void showAd(const std::string& location) override;
    // False while the loaded video names another player than the one logged in now: the network
    // confirms a reward to the user the load named, so such a video is loaded again first.
    bool isAdReady() override;

    const std::string adId;

    bool isLoading() const;
    bool isReward() const;
    bool isClose() const;
    double lastLoadTime() const;  // engine clock seconds
    std::string location() const;
    std::string uuId() const;

    void onRewardVideoLoaded(const std::string& unitId) override;
    void onRewardVideoLoadFailed(const std::string& unitId, const AdError& error) override;
    void onRewardVideoPlayStart(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoPlayEnd(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoPlayFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) override;
    void onRewardVideoClosed(const std::string& unitId, const AdCallbackInfo& info, bool rewarded) override;
    void onRewardVideoClicked(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoReward(const std::string& unitId, const AdCallbackInfo& info) override;

private:
    void postClose(const std::string& unitId);  // at most once per show

    mutable std::mutex mutex_;
    bool isLoading_ = false;
    bool isReward_ = false;
    bool isClose_ = false;
    bool closePosted_ = false;
    double lastLoadTime_ = 0;
    std::string location_;
    std::string uuId_;
    std::int64_t loadedFor_ = 0;  // the user id the last load named
};
