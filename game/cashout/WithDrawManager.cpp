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
#include "game/services/DotManager.h"

namespace {
constexpr std::string_view kTag = "WithDrawManager";
}  // namespace

Decimal WithDrawManager::coinToMoney(int64_t coin) {
    return (Decimal::fromUnits(coin) * (Decimal::kScale / kCoinsPerYuan)).cutToCents();
}

int64_t WithDrawManager::moneyToCoin(Decimal yuan) { return (yuan * kCoinsPerYuan).wholePart(); }

void WithDrawManager::ecpmToCoin(double ecpm) {
    WdData& data = WdData::Instance();
    WithDrawInfo* info = data.info();
    if (!info) {
        engine::Log::warn(kTag, "ecpmToCoin before the withdrawal record is loaded; nothing credited");
        return;
    }
    const WdConfigInfoBean& config = *data.wdConfigInfoBean;

    ++info->reward_count;
    addRewardNum();

    if (ecpm != 0) {
        if (auto revenue = Decimal::fromDouble(ecpm)) {
            info->totalEcpm += *revenue;
        } else {
            engine::Log::warn(kTag, "revenue " + std::to_string(ecpm) + " is not a number; not added");
        }
        int n = info->reward_count;
        if (n == 6 || n == 11 || n == 16 || n == 21) {
            DotManager::Instance().sendEvent(
                "totalEcpm", DottingType::Tga,
                {{"ecpm_" + std::to_string(n - 1), jsonfields::number(info->totalEcpm)}});
        }
    }

    int percent = info->reward_count < 8 ? config.start_transform_percent : config.end_transform_percent;
    // Exact in integers: single precision would round products beyond 2^24 before the cut.
    int64_t coins = int64_t(percent) * info->reward_value / 100;
    info->today_reward_value =
        static_cast<int>(std::clamp<int64_t>(info->today_reward_value + coins, INT32_MIN, INT32_MAX));
    saveData();
}

SpModel WithDrawManager::getSpModel(std::string_view key) {
    std::string text = LocalStore::getString(key, "");
    if (!text.empty()) {
        if (auto model = SpModel::parse(text)) return *model;
        engine::Log::error(kTag, "day counters under '" + std::string(key) + "' are unreadable; reading zeros");
        return {};
    }
    WithDrawInfo* info = WdData::Instance().info();
    LogUtil::Log("getSpModel", info ? std::to_string(info->loadDay) : std::string("no record"));
    return {};
}

void WithDrawManager::saveSpModel(std::string_view key, const SpModel& model) {
    LocalStore::setString(key, model.toText());
}

void WithDrawManager::addWdNum() {
    if (spKey.empty()) {
        engine::Log::warn(kTag, "addWdNum without a server day; not counted");
        return;
    }
    SpModel model = getSpModel(spKey);
    ++model.wdNum;
    saveSpModel(spKey, model);
}

void WithDrawManager::addRewardNum() {
    // Without a server day the counters would land under an empty key shared by every day.
    if (spKey.empty()) {
        engine::Log::warn(kTag, "addRewardNum without a server day; not counted");
        return;
    }
    SpModel model = getSpModel(spKey);
    ++model.adCount;
    saveSpModel(spKey, model);
}

int WithDrawManager::getDayWdNum() { return spKey.empty() ? 0 : getSpModel(spKey).wdNum; }

int WithDrawManager::getDayRewardNum() { return spKey.empty() ? 0 : getSpModel(spKey).adCount; }

void WithDrawManager::saveData() {
    if (WithDrawInfo* info = WdData::Instance().info()) saveUserData(kRecordKey, info->toText());
    MsgDispatcher::SendMsg(this, msg::EventRefreshLevePro, {});
}

void WithDrawManager::saveUserData(std::string_view key, std::string_view value) {
    LogUtil::Log(kTag, "saveUserData " + std::string(key) + "==>" + std::string(value));
    saved_.push_back({std::string(key), std::string(value)});
}
