#pragma once
// The reward counter of the legacy coin store and the one-time classification of the player's
// ad value from the revenue of the first rewarded video.
//
// The proportion is decimal text under "key_money_proportion": "-1" until classified, then
// "1", "0.9", "0.8" or "0.68" for good. Revenue is compared as a decimal (the nearest one to the
// SDK's double), so 0.096 is exactly 0.096 and e = revenue × 1000 meets its thresholds exactly.

#include "protocol/Decimal.h"
#include "game/framework/util/Singleton.h"

class RewardNewManager : public Singleton<RewardNewManager> {
public:
    static constexpr const char* kRewardNum = "key_reward_num";
    static constexpr const char* kMoneyProportion = "key_money_proportion";

    void addRewardNum();
    int getRewardNum();

    // Called when a rewarded video starts, with the revenue the ad SDK reports for it.
    void saveProportion(double revenue);
    // -1 before classification (and for a stored text that is not a decimal, which is logged).
    Decimal getProportion();

private:
    friend class Singleton<RewardNewManager>;
    RewardNewManager() = default;
};
