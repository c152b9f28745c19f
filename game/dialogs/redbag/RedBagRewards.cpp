/*
 * Asks the server for the new user's gift and decides whether red envelopes may be offered. The
 * gift request has to pass the offline, ad and isNewUser checks; its answer arrives in a callback
 * that updates the user record, the withdraw data and the balance before it queues the panel. The
 * envelope check joins the player flags, a risk query and the daily video limit into one yes or
 * no.
 */
#include "game/dialogs/redbag/RedBagRewards.h"

#include "engine/core/Log.h"
#include "game/cashout/WdData.h"
#include "game/data/CommDataManager.h"
#include "game/data/UserNetData.h"
#include "game/dialogs/redbag/Panel_RedBag.h"
#include "game/framework/view/PM.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/ChannelMa.h"

void RequestNewUserReward() {
    if (OfflineManager::Instance().isOffLine() || !ChannelMa::Instance().isShowAd()) return;
    if (!UserNetData::Instance().getUserNetInfo().isNewUser) return;
    CommHttpManager::Instance().getServerReward(
        "1", 2,
        [](bool ok, std::optional<protocol::ServerRewardInfo> data) {
            if (!ok || !data || !data->isValid) {
                engine::Log::info("RedBagRewards", "no new-user gift this start");
                return;
            }
            // A fresh copy, because the record may have changed since the request; the edits reach
            // the store only through saveUserInfo.
            UserNetInfo record = UserNetData::Instance().getUserNetInfo();
            // Two starts may have asked; only the first valid answer is counted here.
            if (!record.isNewUser) return;
            record.isNewUser = false;
            record.needAsync = true;
            record.rewardIndex += 1;
            record.totalMoney += data->money;
            UserNetData::Instance().saveUserInfo(record);
            if (WithDrawInfo* info = WdData::Instance().info()) info->reward_value = data->red_envelope_val;
            // Set to the server's total, not raised by data->money; without user_info the balance
            // stays as it was.
            if (data->user_info) CommDataManager::Instance().setCurrentMoney(data->user_info->money);
            PM::Instance().appendPanel(PanelName::Panel_RedBag, {Panel_RedBag::RedBag_New});
        },
        Decimal{});
}

bool CanOfferRedBag() {
    if (CommHttpDataManager::Instance().isBlackUser() || !CommDataManager::Instance().isNormalUser()) return false;
    // Stays false unless riskUser runs the callback before it returns: the result is read right
    // after the call, and the callback writes to this local.
    bool passed = false;
    CommHttpManager::Instance().riskUser("", adloc::RedBag, [&passed](bool ok) { passed = ok; });
    return passed && !RewardedVideosUsedUp();
}

bool RewardedVideosUsedUp() { return CommHttpManager::Instance().isMaxRv(); }
