// The reward calls of CommHttpManager: impression checks, named rewards and the daily ad counter.

#include <chrono>

#include "engine/core/Log.h"
#include "game/data/DataManager.h"
#include "game/data/MainData.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/ads/ThreadManager.h"
#include "protocol/RewardRules.h"

namespace {

constexpr std::string_view kCommHttpManagerRewardsTag = "CommHttpManager";

// Read afresh on each call, so a request built after a login carries the new ID.
int userId() { return CommHttpDataManager::Instance().getUserInfo().ID; }

// Unix seconds: the server compares it with its own clock, so it must not carry the device's
// time zone.
std::int64_t requestTime() {
    // duration_cast cuts the fraction off instead of rounding: 1999 ms past the epoch gives 1.
    return std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
}

// Null when no client is placed. Callers must then answer their own action, because no request
// exists that would call back later.
CommHttpClient* client() {
    CommHttpClient* c = CommHttpClient::Instance();
    if (!c) engine::Log::error(kCommHttpManagerRewardsTag, "no CommHttpClient is placed; request not sent");
    return c;
}

// The attribution milestone the server names once: reported once, then remembered locally and
// told back to the server so it stops naming it.
void reportKeyEvent(const protocol::CheckAdInfo& info) {
    // An answer may come without a user record. "DONE" is the mark stored below, so a server that
    // echoes it back causes no second report.
    if (!info.user_info) return;
    const std::string& event = info.user_info->af_keyevent;
    if (event.empty() || event == "DONE") return;
    // The milestone goes out twice: once under the fixed name with the milestone as a property,
    // once as an event named after the milestone itself.
    DotManager::Instance().sendEvent("af_keyevent", DottingType::None, {{"af_keyevent", event}});
    DotManager::Instance().sendEvent(event, DottingType::None);
    // Stored before updateUserInfo is called, so that an update reading the local mark already
    // finds "DONE".
    DataManager::af_keyevent("DONE");
    CommHttpManager::Instance().updateUserInfo();
}

}  // namespace

void CommHttpManager::checkAd(const std::string& uuid, double publisherRevenue, CheckAdAction action, int isMoney) {
    protocol::CheckAdRequest r;
    r.user_id = userId();
    r.app_id = NetIdentity::serverAppID();
    r.uniq_id = uuid;
    // A value that fromDouble refuses leaves rv_value at its default and the check still goes out,
    // since the payout is the server's decision.
    if (auto revenue = Decimal::fromDouble(publisherRevenue)) r.rv_value = *revenue;
    else engine::Log::warn(kCommHttpManagerRewardsTag, "the reported revenue is not a number; sent as 0");
    r.app_ver = getVersionCode();
    r.is_money = isMoney;
    r.t = requestTime();
    r.is_test = NetIdentity::serverType() == static_cast<int>(ServerType::DEBUG) ? 1 : 0;
    CommHttpClient* c = client();
    if (!c) {
        // Without a client the action runs inside this call, before checkAd returns, so callers
        // must be ready for an immediate answer.
        if (action) action(false, std::nullopt);
        return;
    }
    c->POST<protocol::CheckAdInfo>(
        URL_CHECK_AD, netsupport::recordText(r),
        [action = std::move(action)](bool ok, const std::string& msg, std::optional<protocol::CheckAdInfo> data) {
            if (!ok) engine::Log::warn(kCommHttpManagerRewardsTag, "ad check not done: " + msg);
            if (ok && data) reportKeyEvent(*data);
            // Success passed to the action means that an answer arrived, not that the impression
            // was confirmed: with isValid false this hook is skipped, yet the action still gets
            // true. Callers have to look at data->isValid themselves.
            if (ok && data && data->isValid && links().videoConfirmed) links().videoConfirmed();
            // Comes last because it moves data away, and the two steps above still read it. The
            // order in which the two arguments are evaluated does not matter: a moved-from
            // optional still holds a value, so has_value() gives the same result.
            if (action) action(ok && data.has_value(), ok ? std::move(data) : std::nullopt);
        });
}

void CommHttpManager::getServerReward(const std::string& type, int id, ServerRewardAction action, Decimal money) {
    protocol::ServerRewardRequest r;
    r.app_id = NetIdentity::serverAppID();
    r.user_id = userId();
    r.app_ver = getVersionCode();
    r.red_envelope_id = id;
    r.type = type;
    r.money = money;
    r.t = requestTime();
    CommHttpClient* c = client();
    if (!c) {
        if (action) action(false, std::nullopt);
        return;
    }
    // type is captured by copy, since the caller's string may be gone when the answer arrives. An
    // answer that is not valid keeps the red_envelope_val it came with and is still handed on as a
    // success.
    c->POST<protocol::ServerRewardInfo>(
        URL_SERVER_REWARD, netsupport::recordText(r),
        [type, action = std::move(action)](bool ok, const std::string& msg, std::optional<protocol::ServerRewardInfo> data) {
            if (!ok) engine::Log::warn(kCommHttpManagerRewardsTag, "server reward " + type + " not done: " + msg);
            // The coins follow from the money, so the two can never disagree on screen.
            if (ok && data && data->isValid)
                data->red_envelope_val = static_cast<int>(protocol::rewards::moneyToCoins(data->money));
            if (action) action(ok && data.has_value(), ok ? std::move(data) : std::nullopt);
        });
}

void CommHttpManager::addRvCount() {
    // Counted on the calling thread, hence the atomic. It counts calls, including those made after
    // the daily limit, so it can exceed dayRvCount.
    ++rvCountCalls_;
    ThreadManager::runOnMainThread([] {
        CommHttpManager& self = CommHttpManager::Instance();
        protocol::ZeroCacheInfo& counter = self.MZeroCacheInfo;
        LogUtil::Log("今天看广告次数", std::to_string(counter.dayRvCount));
        const int limit = CommHttpDataManager::Instance().getCommConfig().rv_amount_limit;
        // At the limit nothing is counted, reported or saved. With a limit of 3, the third call
        // moves the count from 2 to 3, sends RV_limit and saves; the fourth returns here.
        if (counter.dayRvCount >= limit) return;
        ++counter.dayRvCount;
        if (counter.dayRvCount == limit) DotManager::Instance().sendEvent("RV_limit", DottingType::Tga);
        // Saved after the increment, so that the server's entry includes this video.
        self.saveUserCache(ZERO_CACHE_KEY, netsupport::recordText(counter));
    });
}

bool CommHttpManager::isMaxRv() {
    // Uses >= because a count loaded from the cache can lie above the configured limit.
    // MZeroCacheInfo is a plain field changed on the main thread, so ask from there.
    const bool max = MZeroCacheInfo.dayRvCount >= CommHttpDataManager::Instance().getCommConfig().rv_amount_limit;
    LogUtil::Log(kCommHttpManagerRewardsTag, std::string("rv_max:") + (max ? "true" : "false"));
    return max;
}

void CommHttpManager::getZeroCache() {
    getUserCache(ZERO_CACHE_KEY, [](bool, std::optional<std::string> text) {
        // The success flag can be ignored: text is null both for a failed request and for a
        // missing entry, and either way the local count stays.
        if (!text || text->empty()) return;
        protocol::ZeroCacheInfo& counter = CommHttpManager::Instance().MZeroCacheInfo;
        // The record is replaced as a whole, not merged with the local one; text that cannot be
        // parsed changes nothing.
        if (auto info = netsupport::parseRecord<protocol::ZeroCacheInfo>(*text)) counter = *info;
        else engine::Log::warn(kCommHttpManagerRewardsTag, "today's ad count in the cache is not readable; kept " +
                                         std::to_string(counter.dayRvCount));
    });
}

void CommHttpManager::riskUser(const std::string&, const std::string&, std::function<void(bool)> action) {
    if (action) action(true);
}
