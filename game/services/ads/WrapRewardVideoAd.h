#pragma once
// The one listener of the SDK's rewarded videos: forwards each callback to the wrapper mapped
// for its unit id (dropped when there is none) and passes requests straight through.
//
// Made on first use, on the main thread (by the first wrapper); it registers itself with the
// SDK then. A second wrapper for a unit id that is already mapped is ignored.

#include <map>
#include <mutex>
#include <string>

#include "game/framework/util/Singleton.h"
#include "game/services/ads/AdSdk.h"

class WrapRewardVideoAd : public Singleton<WrapRewardVideoAd>, public RewardVideoListener {
public:
    ~WrapRewardVideoAd() override;

    // The instance when it exists, without making one.
    static WrapRewardVideoAd* Existing() { return instance.get(); }

    void setListener(const std::string& unitId, RewardVideoListener* listener);
    void removeListener(const std::string& unitId, RewardVideoListener* listener);

    void loadAd(const std::string& unitId, const AdSdk::Extras& extras);
    bool isAdReady(const std::string& unitId);
    void showAd(const std::string& unitId, const std::string& scenario);

    void onRewardVideoLoaded(const std::string& unitId) override;
    void onRewardVideoLoadFailed(const std::string& unitId, const AdError& error) override;
    void onRewardVideoPlayStart(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoPlayEnd(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoPlayFailed(const std::string& unitId, const AdError& error, const AdCallbackInfo& info) override;
    void onRewardVideoClosed(const std::string& unitId, const AdCallbackInfo& info, bool rewarded) override;
    void onRewardVideoClicked(const std::string& unitId, const AdCallbackInfo& info) override;
    void onRewardVideoReward(const std::string& unitId, const AdCallbackInfo& info) override;

private:
    friend class Singleton<WrapRewardVideoAd>;
    WrapRewardVideoAd();
    RewardVideoListener* find(const std::string& unitId) const;

    AdSdk* sdk_;
    mutable std::mutex mutex_;
    std::map<std::string, RewardVideoListener*> listeners_;
};
