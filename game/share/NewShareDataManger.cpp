/*
 * Keeps the player's invitation state and works out what a watched video is worth to the people
 * above them. AddLookRvCount is the main path: it raises the counters, looks the coins up in the
 * server's config tables, reports them through ShareApi and saves the counts. TakeContributionData
 * handles the other direction, turning the server's running total into a local coin balance. State
 * sits in static members without a lock, while longer-lived counts go through LocalStore and
 * CommHttpManager. AllDisipleData has to be set first, since a master_id of 0 stops the reports.
 */
#include "game/share/NewShareDataManger.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/LocalStore.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/share/ShareApi.h"
#include "protocol/Fields.h"
#include "protocol/InviteRules.h"

namespace {

constexpr const char* kNewShareDataMangerTag = "NewShareDataManger";
namespace inv = protocol::invite;

// Counterpart of listOf. Ordered JSON keeps members in the order they are added instead of sorting
// them by key.
template <class R>
std::string listText(const std::vector<R>& list) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const R& r : list) a.push_back(protocol::toJson(r));
    return a.dump();
}

// Malformed text or anything but an array gives an empty list, and an element that is not an
// object is dropped without losing the rest.
template <class R>
std::vector<R> listOf(const std::string& text) {
    std::vector<R> out;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& e : j)
        if (e.is_object()) out.push_back(protocol::fromJson<R>(e));
    return out;
}

// Runs during static initialisation, so Reset is registered without anyone having to call into
// this class first.
const bool registered = (Singletons::registerReset(&NewShareDataManger::Reset), true);

}  // namespace

protocol::DisipleData NewShareDataManger::AllDisipleData;
std::vector<int> NewShareDataManger::NewAppentice;
std::vector<bool> NewShareDataManger::SonWdTypeList;
protocol::ContributionData NewShareDataManger::contributionData;
std::vector<protocol::ShareTaskWd> NewShareDataManger::shareTask;
std::map<std::string, std::shared_ptr<engine::Sprite>> NewShareDataManger::WxHeadSon;
protocol::LookRvCount NewShareDataManger::look;
protocol::EveryDayRedClass NewShareDataManger::every;
int NewShareDataManger::everydayred = 0;
bool NewShareDataManger::isRegister = false;
std::vector<protocol::ShareWithdraw> NewShareDataManger::shareWithdraw;
int NewShareDataManger::isWd = 0;
int NewShareDataManger::add = 0;

// Clears memory only; the balance and counters in LocalStore keep their values.
void NewShareDataManger::Reset() {
    (void)registered;
    AllDisipleData = {};
    NewAppentice.clear();
    SonWdTypeList.clear();
    contributionData = {};
    shareTask.clear();
    WxHeadSon.clear();
    look = {};
    every = {};
    everydayred = 0;
    isRegister = false;
    shareWithdraw.clear();
    isWd = 0;
    add = 0;
}

protocol::CommConfigBean NewShareDataManger::config() { return CommHttpDataManager::Instance().getCommConfig(); }

int NewShareDataManger::GetContributionCoin() { return LocalStore::getInt(kContributionCoin, 0); }
void NewShareDataManger::SetContributionCoin(int coin) { LocalStore::setInt(kContributionCoin, coin); }
void NewShareDataManger::AddContributionCoin(int coin) { SetContributionCoin(GetContributionCoin() + coin); }

void NewShareDataManger::TakeContributionData(const protocol::ContributionData& data) {
    contributionData = data;
    // Widened before adding, so two large int totals cannot overflow.
    const long long total = static_cast<long long>(data.contribution_total) + data.disciple_contribution_total;
    const long long seen = LocalStore::getInt(kContributionSeen, 0);
    // With 500 seen, a total of 800 credits 300, and reading the same record again credits 0. If
    // the total then drops to 100, nothing is credited, and a later 150 credits 50. The difference
    // is capped before it is narrowed to int.
    if (total > seen) AddContributionCoin(static_cast<int>(std::min<long long>(total - seen, INT32_MAX)));
    // A record below the one seen (another server, a reset) credits nothing and starts over.
    LocalStore::setInt(kContributionSeen, static_cast<int>(std::clamp<long long>(total, 0, INT32_MAX)));
}

std::vector<protocol::LastTimeData> NewShareDataManger::GetLastCoin() {
    return listOf<protocol::LastTimeData>(LocalStore::getString(kLastTimeCoin, "[]"));
}
// Replaces the stored list as a whole; to add an entry, read it with GetLastCoin, append and write
// back.
void NewShareDataManger::SetLastCoin(const std::vector<protocol::LastTimeData>& list) {
    LocalStore::setString(kLastTimeCoin, listText(list));
}

int NewShareDataManger::GetLookRvCount() { return LocalStore::getInt(kLookRvCount, 0); }
void NewShareDataManger::SetLookRvCoun(int count) { LocalStore::setInt(kLookRvCount, count); }
int NewShareDataManger::GetGrandsonRv() { return LocalStore::getInt(kGrandsonLookRvCount, 0); }
void NewShareDataManger::SetGrandsonRv(int count) { LocalStore::setInt(kGrandsonLookRvCount, count); }
void NewShareDataManger::AddGrandsonRv(int a) { SetGrandsonRv(GetGrandsonRv() + a); }

// everydayred is the working count and every.number the copy that is sent, so they are brought
// level before saving.
void NewShareDataManger::AddEveryDayRed() {
    ++everydayred;
    every.number = everydayred;
    CommHttpManager::Instance().saveUserCache(kCacheEveryDay, protocol::toText(every));
}

// Creation time is in seconds, and partial days are cut: 86399 seconds give 0, 172800 give 2. A
// local clock behind the creation time gives 0, not a negative day.
int NewShareDataManger::RelationDays() {
    if (AllDisipleData.master_id == 0 || AllDisipleData.user_master_create_time <= 0) return 0;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
    const long long elapsed = now - AllDisipleData.user_master_create_time;
    return elapsed <= 0 ? 0 : static_cast<int>(std::min<long long>(elapsed / 86400, INT32_MAX));
}

// The row is picked by the age of the relation and its limit compared with today's count. The
// comparison is strict, and AddLookRvCount raises the count beforehand, so a limit of 5 lets
// counts 1 to 4 through. No matching row means no report.
bool NewShareDataManger::isAddMastCoin() {
    const auto table = config().share_noCoin_sonVideoTime.value_or(std::vector<protocol::SonNoAddCoin>{});
    auto i = inv::floorLookup(table, RelationDays());
    return i && everydayred < table[*i].share_son_coinTime;
}

// A missing table is treated as empty, and no matching row gives 0 coins.
int NewShareDataManger::GetLookRvgiveCoin() {
    const auto table = config().share_bySon_coin.value_or(std::vector<protocol::ShareBySonCoin>{});
    auto i = inv::floorLookup(table, GetLookRvCount());
    return i ? table[*i].share_bySon_coinOnce : 0;
}

// Uses nextFloorLookup where the master's reward uses floorLookup, so the two tables are not read
// by the same rule; keep them apart when changing either.
int NewShareDataManger::GetLookRvGiveCoinGrandSon() {
    const auto table = config().share_byGrandSon_coin.value_or(std::vector<protocol::ShareGrandSonCoin>{});
    auto i = inv::nextFloorLookup(table, GetGrandsonRv());
    return i ? table[*i].share_bySon_coinOnce : 0;
}

void NewShareDataManger::AddLookRvCount() {
    engine::Log::info(kNewShareDataMangerTag, "上报贡献位置1");
    // Without a master nothing is counted, so videos watched before the relation exists do not
    // move the counters.
    if (AllDisipleData.master_id == 0) return;
    engine::Log::info(kNewShareDataMangerTag, "上报贡献位置2");
    // Both counts go up before any lookup, so the limit and the coin amount are judged with this
    // video included.
    SetLookRvCoun(GetLookRvCount() + 1);
    AddEveryDayRed();
    engine::Log::info(kNewShareDataMangerTag, "上报贡献位置3>>" + std::to_string(everydayred));
    // The limit holds back only the report to the master; the counts above have already moved, and
    // the step below still runs.
    if (isAddMastCoin()) {
        engine::Log::info(kNewShareDataMangerTag, "上报贡献位置4>>");
        ShareApi::SetContribution(GetLookRvgiveCoin(), AllDisipleData.master_id);
    }
    // Independent of the master's limit: the 14th video of the day still reports, the 15th does
    // not. The grand-apprentice count is raised first because the coin lookup reads it.
    if (everydayred <= kGrandDailyReports && AllDisipleData.source_id != 0) {
        engine::Log::info(kNewShareDataMangerTag, "上报贡献位置5>>");
        AddGrandsonRv(1);
        ShareApi::SetContribution(GetLookRvGiveCoinGrandSon(), AllDisipleData.source_id);
    }
    engine::Log::info(kNewShareDataMangerTag, "上报贡献位置6>>");
    look.Rvcount = GetLookRvCount();
    // The grand-apprentice count goes with it, or the next start-up would read an old one back.
    look.rvSonCount = GetGrandsonRv();
    CommHttpManager::Instance().saveUserData(kDataLookRvCount, protocol::toText(look));
    engine::Log::info(kNewShareDataMangerTag, "上报贡献位置8>>");
}

void NewShareDataManger::Add1000Coin() {
    // Without a master there is nobody to credit; marking it done would lose the contribution
    // for a master bound later.
    if (add != 0 || AllDisipleData.master_id == 0) return;
    ShareApi::SetContribution(kOnceCoin, AllDisipleData.master_id);
    // Set right after the report is issued, without looking at its outcome, so a second call in
    // this run sends nothing.
    add = 1;
    CommHttpManager::Instance().saveUserData(kDataNew1000, protocol::toText(protocol::NewapprenticeClass{1}));
}

void NewShareDataManger::AddShareWithdrawNumber(Decimal money) {
    // Amounts match by exact decimal value. Two withdrawals of 0.3 make one entry with number 2,
    // while a new amount starts its own entry at 1. The whole list is then saved, not just the
    // changed entry.
    auto it = std::find_if(shareWithdraw.begin(), shareWithdraw.end(),
                           [&](const protocol::ShareWithdraw& w) { return w.money == money; });
    if (it != shareWithdraw.end()) ++it->number;
    else shareWithdraw.push_back({money, 1});
    CommHttpManager::Instance().saveUserCache(kCacheWithdrawNumber, listText(shareWithdraw));
}

int NewShareDataManger::WithdrawNumber(Decimal money) {
    for (const auto& w : shareWithdraw)
        if (w.money == money) return w.number;
    return 0;
}

// The index follows the order of AddSonWdType calls since the last SetSonWdType, which empties the
// list. An index past the end reads as false.
bool NewShareDataManger::GetSonWdType(std::size_t index) {
    return index < SonWdTypeList.size() && SonWdTypeList[index];
}

// The map shares ownership, so a sprite stays alive here until its name is overwritten or Reset
// runs.
void NewShareDataManger::AddWXHeadSprite(const std::string& name, std::shared_ptr<engine::Sprite> sprite) {
    WxHeadSon[name] = std::move(sprite);
}

std::shared_ptr<engine::Sprite> NewShareDataManger::GetWXHeadSprite(const std::string& name) {
    // Uses find because operator[] would insert an empty entry for an unknown name.
    auto it = WxHeadSon.find(name);
    return it == WxHeadSon.end() ? nullptr : it->second;
}

void NewShareDataManger::InputHttpNewAppentice(int userid) {
    // A known id returns before the save, so repeated notices of the same apprentice cause neither
    // a duplicate entry nor another server write.
    if (std::find(NewAppentice.begin(), NewAppentice.end(), userid) != NewAppentice.end()) return;
    NewAppentice.push_back(userid);
    CommHttpManager::Instance().saveUserData(kDataNewApprentice, protocol::toText(protocol::NewapprenticeClass{}));
}
