/*
 * Credits rewards to the record, keeps per-day counters in local storage and obtains the server
 * day that start-up waits for. init stores the connection values and calls getServerTime, whose
 * answer sets `spKey` and passes init's callback on to `loadWdConfig`. The counters are stored
 * under `spKey`, so nothing is counted before it is set. ecpmToCoin works on the record held by
 * WdData and ends in saveData, which uploads it and tells listeners to refresh.
 */
#include "game/cashout/WithDrawManager.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Log.h"
#include "game/cashout/WdData.h"
#include "protocol/JsonFields.h"
#include "game/data/LocalStore.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/LogUtil.h"
#include "game/net/HttpSupport.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/services/DotManager.h"
#include "protocol/Wire.h"

namespace {
constexpr std::string_view kWithDrawManagerTag = "WithDrawManager";
}  // namespace

Decimal WithDrawManager::coinToMoney(int64_t coin) {
    return (Decimal::fromUnits(coin) * (Decimal::kScale / kCoinsPerYuan)).cutToCents();
}

int64_t WithDrawManager::moneyToCoin(Decimal yuan) { return (yuan * kCoinsPerYuan).wholePart(); }

void WithDrawManager::ecpmToCoin(double ecpm) {
    WdData& data = WdData::Instance();
    WithDrawInfo* info = data.info();
    if (!info) {
        engine::Log::warn(kWithDrawManagerTag, "ecpmToCoin before the withdrawal record is loaded; nothing credited");
        return;
    }
    // A non-null info() implies that the configuration is present, so this needs no check of its
    // own.
    const WdConfigInfoBean& config = *data.wdConfigInfoBean;

    // Raised before the tests below, so they see the number of the current reward, counted from 1.
    ++info->reward_count;
    addRewardNum();

    if (ecpm != 0) {
        // A value that cannot be converted only leaves the total unchanged; the reward itself is
        // still credited.
        if (auto revenue = Decimal::fromDouble(ecpm)) {
            info->totalEcpm += *revenue;
        } else {
            engine::Log::warn(kWithDrawManagerTag, "revenue " + std::to_string(ecpm) + " is not a number; not added");
        }
        int n = info->reward_count;
        // The key carries one less than the count: the sixth reward reports "ecpm_5", with a total
        // that already includes the sixth revenue.
        if (n == 6 || n == 11 || n == 16 || n == 21) {
            DotManager::Instance().sendEvent(
                "totalEcpm", DottingType::Tga,
                {{"ecpm_" + std::to_string(n - 1), jsonfields::number(info->totalEcpm)}});
        }
    }

    // Rewards 1 to 7 use the start percentage, and from the eighth on the end percentage applies.
    // At 30 percent a reward of 999 gives 29970 / 100 = 299 coins, the fraction being cut.
    int percent = info->reward_count < 8 ? config.start_transform_percent : config.end_transform_percent;
    // Exact in integers: single precision would round products beyond 2^24 before the cut.
    int64_t coins = int64_t(percent) * info->reward_value / 100;
    // The sum is formed in 64 bits and clamped to the int range, so a very large balance stops at
    // the limit instead of wrapping.
    info->today_reward_value =
        static_cast<int>(std::clamp<int64_t>(info->today_reward_value + coins, INT32_MIN, INT32_MAX));
    saveData();
}

// Unreadable text is not removed here; the next addWdNum or addRewardNum overwrites it, starting
// from zeros.
SpModel WithDrawManager::getSpModel(std::string_view key) {
    std::string text = LocalStore::getString(key, "");
    if (!text.empty()) {
        if (auto model = SpModel::parse(text)) return *model;
        engine::Log::error(kWithDrawManagerTag, "day counters under '" + std::string(key) + "' are unreadable; reading zeros");
        return {};
    }
    // The record is looked up for the log line only. No stored text means that nothing has been
    // counted under this key yet.
    WithDrawInfo* info = WdData::Instance().info();
    LogUtil::Log("getSpModel", info ? std::to_string(info->loadDay) : std::string("no record"));
    return {};
}

void WithDrawManager::saveSpModel(std::string_view key, const SpModel& model) {
    LocalStore::setString(key, model.toText());
}

void WithDrawManager::addWdNum() {
    if (spKey.empty()) {
        engine::Log::warn(kWithDrawManagerTag, "addWdNum without a server day; not counted");
        return;
    }
    // Read, raise and write back under the day's key. A new server day has a new key, so its
    // counters start at zero without an explicit reset.
    SpModel model = getSpModel(spKey);
    ++model.wdNum;
    saveSpModel(spKey, model);
}

void WithDrawManager::addRewardNum() {
    // Without a server day the counters would land under an empty key shared by every day.
    if (spKey.empty()) {
        engine::Log::warn(kWithDrawManagerTag, "addRewardNum without a server day; not counted");
        return;
    }
    SpModel model = getSpModel(spKey);
    ++model.adCount;
    saveSpModel(spKey, model);
}

int WithDrawManager::getDayWdNum() { return spKey.empty() ? 0 : getSpModel(spKey).wdNum; }

int WithDrawManager::getDayRewardNum() { return spKey.empty() ? 0 : getSpModel(spKey).adCount; }

// The refresh message goes out even when there is no record to upload.
void WithDrawManager::saveData() {
    if (WithDrawInfo* info = WdData::Instance().info()) saveUserData(kRecordKey, netsupport::recordText(*info));
    MsgDispatcher::SendMsg(this, msg::EventRefreshLevePro, {});
}


// ---- set-up and server time ----

void WithDrawManager::init(std::string baseUrl_, std::string userId_, std::string appId_, std::string applicationId_,
                           std::string appKey_, std::string configKey_, std::string openId_, std::function<void()> done) {
    baseUrl = std::move(baseUrl_);
    userId = std::move(userId_);
    appId = std::move(appId_);
    applicationId = std::move(applicationId_);
    appKey = std::move(appKey_);
    configKey = std::move(configKey_);
    openId = std::move(openId_);
    // Must be stored before getServerTime, which can finish at once when no client is placed or
    // the query cannot be sealed.
    initDone_ = std::move(done);
    getServerTime(nullptr);
}

TimeUtils::DateTime WithDrawManager::GetDateTime(int64_t timeStamp) {
    return TimeUtils::DateTime{} + std::chrono::seconds(timeStamp);
}

namespace {
int dayOfYear(const TimeUtils::LocalDateTime& d) {
    static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    // For 7 March 2024: 59 days before March, plus 7, plus 1 for the leap day, gives 67. The month
    // must lie between 1 and 12, as it indexes the table.
    return kBefore[d.month - 1] + d.day + (leap && d.month > 2 ? 1 : 0);
}
}  // namespace

bool WithDrawManager::isSameDay(const TimeUtils::DateTime& a, const TimeUtils::DateTime& b) {
    const auto la = TimeUtils::ToLocal(a);
    const auto lb = TimeUtils::ToLocal(b);
    return la.year == lb.year && dayOfYear(la) == dayOfYear(lb);
}

std::string WithDrawManager::DayKey(const TimeUtils::DateTime& t) {
    const auto l = TimeUtils::ToLocal(t);
    return std::to_string(l.year) + "-" + std::to_string(l.month) + "-" + std::to_string(l.day);
}

void WithDrawManager::getServerTime(std::function<void(int64_t)> action) {
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    // Takes the callback out of the member before running it, so init's `done` runs at most once
    // per init.
    auto finish = [this] {
        if (auto done = std::move(initDone_)) {
            initDone_ = nullptr;
            done();
        }
    };
    auto q = WdAesCbcUtil::EncodeQuery(configKey, std::to_string(NetIdentity::versionCode()), appId, appKey);
    if (!client || !q) {
        engine::Log::error(kWithDrawManagerTag, !client ? "no WithDrawHttpClient is placed; no server time"
                                         : "server time query not sealed: " + std::string(q.message()));
        // Only the start-up call continues without a time; a caller with its own action hears
        // nothing on failure.
        if (!action) finish();
        return;
    }
    client->GET<nlohmann::json>(
        std::string(protocol::wire::kServerTime) + "?en=" + *q,
        [this, action = std::move(action), finish](bool ok, const std::string& msg, std::optional<nlohmann::json> data) {
            // Stays empty unless the answer is an object with an integer "servertime"; a number
            // sent as text counts as missing.
            std::optional<int64_t> time;
            if (ok && data && data->is_object())
                if (auto it = data->find("servertime"); it != data->end() && it->is_number_integer())
                    time = it->get<int64_t>();
            if (!time) {
                engine::Log::warn(kWithDrawManagerTag, "no server time (" + msg + "); no server day in this run");
                if (!action) finish();
                return;
            }
            // Returns before `spKey` is touched, so asking for the time never changes the server
            // day.
            if (action) return action(*time);
            spKey = DayKey(GetDateTime(*time));
            LogUtil::Log(kWithDrawManagerTag, "当前日期==>" + spKey);
            if (loadWdConfig) {
                // From here the hook is responsible for calling `done`. An empty callback is
                // replaced by one that does nothing, since calling an empty std::function throws.
                auto done = std::move(initDone_);
                initDone_ = nullptr;
                loadWdConfig(done ? std::move(done) : std::function<void()>([] {}));
            } else {
                finish();
            }
        });
}
