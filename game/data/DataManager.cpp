/*
 * Stores the player's login history, ad counts, level progress, switches and older float balance
 * in LocalStore, and reports chosen milestones through DotManager. Values are read from the store
 * on each call, with a default for absent keys; the hooks in links() are the state held in memory.
 * Days are tracked in three ways: a key with the date in it, a comma-joined list of days, and a
 * counter paired with a date key. Login days are measured from the moment setCreateTime saves, so
 * it belongs before setLoginTime.
 */
#include "game/data/DataManager.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "game/cashout/WithDrawManager.h"
#include "game/data/DateText.h"
#include "protocol/Decimal.h"
#include "protocol/JsonFields.h"
#include "game/data/LocalStore.h"
#include "game/data/RewardNewManager.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/Singletons.h"
#include "game/services/DotManager.h"

namespace {

constexpr std::string_view kTag = "DataManager";

// Tagged keys are stored under the text Tagged returns, the const char* ones under the literal
// itself. Saved values are found by these exact texts, so a spelling such as "key_level_nun" has
// to stay: under a changed key the old value is lost and the default is read.
const std::string kCreateTime = DataManager::Tagged("key_create_time");
constexpr const char* kCreateDay = "key_create_day";
const std::string kLoginTime = DataManager::Tagged("key_login_time");
constexpr const char* kLoginNum = "login_num";
const std::string kTwoOpen = DataManager::Tagged("KEY_TWO_OPEN");
const std::string kStartCount = DataManager::Tagged("key_start_count");
const std::string kLoginDayNum = DataManager::Tagged("key_login_day_num");
const std::string kCurrentDayRv = DataManager::Tagged("key_current_day_rv");
const std::string kRvCount = DataManager::Tagged("key_rv_count");
const std::string kInterCount = DataManager::Tagged("key_inter_count");
const std::string kLevelNum = DataManager::Tagged("key_level_nun");
const std::string kMaxLevel = DataManager::Tagged("key_max_level");
const std::string kPassCount = DataManager::Tagged("key_pass_count");
constexpr const char* kGuideComplete = "key_guide_complete";
const std::string kBgm = DataManager::Tagged("key_bgm");
const std::string kSound = DataManager::Tagged("key_sound");
constexpr const char* kSingle = "key_single";
const std::string kShareCount = DataManager::Tagged("key_share_count");
const std::string kCurrentMoney = DataManager::Tagged("key_current_money");
constexpr const char* kUserCoin = "key_user_coin";
constexpr const char* kAfAdsetId = "af_adset_id";
constexpr const char* kAfKeyevent = "af_keyevent";

constexpr const char* kKillMonsterJob = "key_kill_monster_job";
constexpr const char* kKillMonsterDate = "key_kill_monster_date";
constexpr const char* kPhoneQiandaoState = "key_phone_qiandao_state";
constexpr const char* kNewbeeTaskDay = "key_newbeetask_day";
constexpr const char* kRobRedCount = "key_rob_red_count";
constexpr const char* kRobDate = "key_rob_date";
constexpr const char* kRedTatal = "key_red_tatal";
constexpr const char* kAtQiandaoDay = "key_at_qiandao_day";
constexpr const char* kQdSc = "key_qd_sc";
const std::string kTaskDay = DataManager::Tagged("key_task_day");
constexpr const char* kChangzhuRedCount = "key_changzhu_red_count";
constexpr const char* kChangzhuDate = "key_changzhu_date";
constexpr const char* kWxOpenId = "key_wx_open_id";
constexpr const char* kWxTokenId = "key_wx_token_id";
constexpr const char* kEveryTask = "key_config_every_task";
const std::string kChipHongdian = DataManager::Tagged("key_chip_hongdian_is_on");
const std::string kPlanListCount = DataManager::Tagged("key_plan_list_count");
const std::string kPoolNumber = DataManager::Tagged("key_pool_number");
const std::string kPrizePoolTime = DataManager::Tagged("key_prize_pool_refresh_time");
const std::string kCurrentDayCallNum = DataManager::Tagged("key_currentday_callnum");
const std::string kUserFiveFlsh = DataManager::Tagged("key_user_five_flsh");
const std::string kCommonFlsh = DataManager::Tagged("key_common_flsh_number");
const std::string kActivityDay = DataManager::Tagged("key_activity_day");
const std::string kHasCash = DataManager::Tagged("key_has_cash");
constexpr const char* kGravityNum = "GravityNum";
constexpr const char* kUniversalNum = "UniversalNum";
const std::string kScore = DataManager::Tagged("key_score");
const std::string kRedInt = DataManager::Tagged("key_red_int");
const std::string kMergaLotteryRedNum = DataManager::Tagged("key_Merga_Lottery_RedNum");
const std::string kCurrentLottery = DataManager::Tagged("key_current_lottery");
const std::string kCurrentDebris = DataManager::Tagged("key_current_Debris");
const std::string kMergaRedNum = DataManager::Tagged("key_Merga_RedNum");
const std::string kShowVideo = DataManager::Tagged("KEY_ShowVideo");
const std::string kRedBagGiveUp = DataManager::Tagged("key_red_bag_give_up");
const std::string kShowAli = DataManager::Tagged("key_show_ali");
const std::string kNat = DataManager::Tagged("KEY_NAT");
const std::string kCompositeCount = DataManager::Tagged("key_composite_count");
const std::string kDailyRedTime = DataManager::Tagged("key_daily_red_time");
const std::string kAmount = DataManager::Tagged("amount");
const std::string kOrganic = DataManager::Tagged("key_is_organic");

DotManager& dot() { return DotManager::Instance(); }

// Matches exact values, not thresholds. The counters that use it grow by one, so each milestone is
// hit as the count lands on it: 15 matches, 16 does not.
bool oneOf(int value, std::initializer_list<int> milestones) {
    return std::find(milestones.begin(), milestones.end(), value) != milestones.end();
}

// Gives each day its own store entry, so a counter under such a key starts again from its default
// when the date changes, with no reset step. Entries of earlier days stay in the store.
std::string dayKey(std::string_view base) { return std::string(base) + ":" + DateText::Today(); }

// A stored moment, or null when absent; unreadable text is logged and counts as absent.
std::optional<TimeUtils::DateTime> storedMoment(std::string_view key) {
    std::string text = LocalStore::getString(key, "");
    if (text.empty()) return std::nullopt;
    if (auto t = DateText::ParseMoment(text)) return t;
    // The message says "reading now" because the callers replace a null result with
    // TimeUtils::Now().
    engine::Log::error(kTag, "'" + std::string(key) + "' holds \"" + text + "\", not a date-time; reading now");
    return std::nullopt;
}

// Splits at commas and keeps empty parts: "a,b" gives two entries and "a," gives "a" and "". Empty
// text would give one empty entry, so callers test for an empty list first. Also used for lists of
// numbers.
std::vector<std::string> splitDays(const std::string& list) {
    std::vector<std::string> days;
    std::size_t begin = 0;
    while (begin <= list.size()) {
        std::size_t comma = list.find(',', begin);
        if (comma == std::string::npos) comma = list.size();
        days.push_back(list.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return days;
}

// Adds today to a comma-joined day list; returns the new count, or 0 when nothing changed (the
// list was empty, so today became its first entry, or today was already there).
int addToday(const std::string& key) {
    std::string list = LocalStore::getString(key, "");
    std::string today = DateText::Today();
    if (list.empty()) {
        LocalStore::setString(key, today);
        return 0;
    }
    std::vector<std::string> days = splitDays(list);
    if (std::find(days.begin(), days.end(), today) != days.end()) return 0;
    LocalStore::setString(key, list + "," + today);
    // days was split before today was appended, hence the + 1: a list of two earlier days returns
    // 3.
    return static_cast<int>(days.size()) + 1;
}

// Reading has a side effect: an empty list gets today as its first entry, so the answer is at
// least 1.
int countDays(const std::string& key) {
    std::string list = LocalStore::getString(key, "");
    if (list.empty()) {
        addToday(key);
        return 1;
    }
    return static_cast<int>(splitDays(list).size());
}

// The server's day (its day key), or the device's day while the server time is not known.
DateText::Day serverDay() {
    if (auto d = DateText::ParseDay(WithDrawManager::Instance().getTimeKey())) return *d;
    return DateText::DayOf(TimeUtils::Now());
}

// Returns a counter that restarts on a new server day. If the stored day is yesterday and the
// count is 7, today's date and 0 are written and 0 is returned. The rollover happens here alone,
// so read the counter before writing it: a value written first on a new day would be wiped by the
// next read.
int dailyCounter(const char* counterKey, const char* dateKey) {
    DateText::Day today = serverDay();
    std::string stored = LocalStore::getString(dateKey, "");
    std::optional<DateText::Day> day;
    if (!stored.empty()) {
        day = DateText::ParseDay(stored);
        if (!day) engine::Log::error(kTag, "'" + std::string(dateKey) + "' holds \"" + stored + "\", not a day");
    }
    if (!day) {
        // With no readable date there is nothing to compare, so today is recorded and the existing
        // count is kept.
        LocalStore::setString(dateKey, DateText::DayText(today));
    } else if (DateText::DaysBetween(*day, today) >= 1) {
        LocalStore::setString(dateKey, DateText::DayText(today));
        LocalStore::setInt(counterKey, 0);
    }
    return LocalStore::getInt(counterKey, 0);
}

// Formats with `places` decimals and reads the text back, as the stored floats are shown.
float roundedFloat(float value, int places) {
    // 64 characters are enough for a finite float at the one or three places used here: at most 39
    // digits before the point, plus sign, point and decimals.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, static_cast<double>(value));
    return std::strtof(text, nullptr);
}

// Keeps the rounded value as text so that getCoin can parse it as a Decimal without going through
// a float again.
std::string threePlaces(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// Drops the hooks, so callbacks set before a reset are not called after it.
void resetLinks() { DataManager::links() = {}; }

}  // namespace

DataManager::Links& DataManager::links() {
    static Links instance;
    // The comma expression registers the reset once, on the first call, and yields true for the
    // static to hold. resetLinks calls links() itself, so registerReset must not run it on the
    // spot: that would re-enter this initialization.
    static bool registered = (Singletons::registerReset(&resetLinks), true);
    (void)registered;
    return instance;
}

// ---- first login and starts ----

DataManager::DateTime DataManager::GetDateTime(int64_t timeStamp) {
    // timeStamp is in seconds, as time_t counts on the usual platforms; a value in milliseconds
    // would land far in the future.
    return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(timeStamp));
}

void DataManager::setCreateTime(int64_t createdAt, int64_t loginAt, int isRegister) {
    LogUtil::Log(kTag, "created_at:" + DateText::Moment(GetDateTime(createdAt)));
    LogUtil::Log(kTag, "update_at:" + DateText::Moment(GetDateTime(loginAt)));
    // A saved create time marks the first login as done. Later calls stop here after logging, so
    // the registration events, the set-once user values and the create day are handled a single
    // time per store.
    if (!LocalStore::getString(kCreateTime, "").empty()) return;
    // The device's present moment is saved, not createdAt, which is just reported. setLoginTime
    // uses the same clock, so the two saved moments can be subtracted.
    LocalStore::setString(kCreateTime, DateText::Moment(TimeUtils::Now()));
    if (isRegister == 1) {
        dot().sendAf("Reg");
        dot().TGAsendEvent("Reg");
    }
    // The hook may be unset; the channel is then sent as an empty string.
    dot().UserSetOnce("user_channel", links().hostChannel ? links().hostChannel() : std::string());
    dot().UserSetOnce("create_time", DateText::Moment(GetDateTime(createdAt)));
    dot().UserSetOnce("distinct_id", dot().distinctId());
    dot().sendCreateTime();
    LocalStore::setString(kCreateDay, DateText::Today());
}

// Falls back to the present moment, so without a saved create time a login counts as 0 days after
// creation, not as a return.
DataManager::DateTime DataManager::getCreateTime() { return storedMoment(kCreateTime).value_or(TimeUtils::Now()); }

std::string DataManager::CreateDay() { return LocalStore::getString(kCreateDay, ""); }

DataManager::DateTime DataManager::getLoginTime() { return storedMoment(kLoginTime).value_or(TimeUtils::Now()); }

void DataManager::setLoginTime() {
    // Saved first because the day difference further down reads it back through getLoginTime().
    LocalStore::setString(kLoginTime, DateText::Moment(TimeUtils::Now()));
    int logins = LocalStore::getInt(kLoginNum, 0) + 1;
    LocalStore::setInt(kLoginNum, logins);
    if (logins == 3 || logins == 5) dot().sendAf("sessions_" + std::to_string(logins));

    // Once the next-day return has been recorded, nothing below runs again.
    if (LocalStore::getInt(kTwoOpen, 0) == 1) return;
    // Whole calendar days between the two local dates, so a first login on 31 December still
    // sees its return on 1 January as the next day.
    int days = DateText::DaysBetween(getCreateTime(), getLoginTime());
    // Exactly one day: a player who first comes back after two days sends no event and leaves the
    // flag unset.
    if (days == 1) {
        LogUtil::Log(kTag, "g_day2open");
        dot().sendAf("day2open");
        LocalStore::setInt(kTwoOpen, 1);
    }
    // The same day gives 0 and a device clock set back gives a negative number; neither clears the
    // three values below.
    if (days <= 0) return;
    // Writes a real 0, which differs from an absent key: MergaRedNum() reads 1 when nothing is
    // stored.
    LocalStore::setInt(kMergaRedNum, 0);
    LocalStore::setInt(kShowVideo, 0);
    LocalStore::setInt(kMergaLotteryRedNum, 0);
}

int DataManager::StartCount() { return LocalStore::getInt(kStartCount, 0); }

void DataManager::StartCount(int value) {
    // Adds value to the stored count instead of replacing it, unlike PassCount(int) or
    // ShareCount(int). With 2 stored, StartCount(1) saves 3 and sends "sessions_3".
    int count = StartCount() + value;
    LocalStore::setInt(kStartCount, count);
    if (count == 3 || count == 5) dot().sendAf("sessions_" + std::to_string(count));
    // Enters today in the day list before the total is read below, so total_logindays includes
    // today. The argument is not used.
    LoginDayNum(0);
    dot().userSet("total_logintimes", count);
    dot().userSet("total_logindays", LoginDayNum());
}

int DataManager::LoginDayNum() { return countDays(kLoginDayNum); }

// Counts distinct days with a login, not days since the first one: logins on the first and the
// fifth day make n = 2 and send "day2_open". The very first day and a repeat on the same day
// return 0 from addToday and report nothing.
void DataManager::LoginDayNum(int) {
    int n = addToday(kLoginDayNum);
    if (n == 0) return;
    if (oneOf(n, {2, 3, 7, 15, 30})) dot().sendAf("day" + std::to_string(n) + "_open");
    dot().userSet("latest_total_logindays", n);
}

// Compares the two saved moments, not the number of logins. The cast drops fractions, so a gap of
// 1.9 s still counts as first, which leaves room for the two moments being saved by separate
// calls. A later setLoginTime moves the login moment on and turns the answer false.
bool DataManager::isFirstLogin() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(getLoginTime() - getCreateTime()).count();
    return seconds <= 1;
}

// ---- ads ----

void DataManager::addRv() {
    // Lifetime count. The events go out at exact counts, so the 10th call sends "adRVshow_over10"
    // and the 11th sends none.
    int count = getRvCount() + 1;
    LocalStore::setInt(kRvCount, count);
    dot().userSet("ad_count_rv", count);
    if (oneOf(count, {10, 15, 20, 25, 30})) dot().sendAf("adRVshow_over" + std::to_string(count));
}

int DataManager::getRvCount() { return LocalStore::getInt(kRvCount, 0); }

// Reads 0 on a new day because the date is part of the key.
int DataManager::CurrentDayRvCount() { return LocalStore::getInt(dayKey(kCurrentDayRv), 0); }

void DataManager::Send_DNU_RV() {
    // The count of the day goes up on each call, whatever day it is; just the event below is
    // limited to the day the player was created.
    int count = CurrentDayRvCount() + 1;
    LocalStore::setInt(dayKey(kCurrentDayRv), count);
    // Both sides are day texts from DateText::Today(), one saved by setCreateTime. The fifth call
    // on that day sends "DNU_RV_over5"; before a create day is saved nothing matches.
    if (CreateDay() == DateText::Today() && oneOf(count, {5, 10, 15, 20, 25, 30}))
        dot().sendEvent("DNU_RV_over" + std::to_string(count), DottingType::None);
}

void DataManager::addInter() {
    int count = getInterCount() + 1;
    LocalStore::setInt(kInterCount, count);
    dot().userSet("ad_count_inter", count);
}

int DataManager::getInterCount() { return LocalStore::getInt(kInterCount, 0); }

// ---- levels and switches ----

void DataManager::SetLevelNum(int value) {
    // The current level may go down, the maximum just rises. With a maximum of 12, SetLevelNum(9)
    // stores 9 and leaves 12 alone; SetLevelNum(13) raises both and reports 13.
    LocalStore::setInt(kLevelNum, value);
    if (MaxLevel() < value) {
        LocalStore::setInt(kMaxLevel, value);
        dot().userSet("Maxlevel_number", value);
    }
}

int DataManager::getLevelNum() {
    int level = LocalStore::getInt(kLevelNum, 1);
    // Levels start at 1, so a stored 0 or negative number also reads as 1.
    return level < 2 ? 1 : level;
}

// The default 0 lies below the first level, so SetLevelNum(1) on a new store already counts as a
// new maximum and is reported.
int DataManager::MaxLevel() { return LocalStore::getInt(kMaxLevel, 0); }

// Reads 1, not 0, before anything is stored.
int DataManager::PassCount() { return LocalStore::getInt(kPassCount, 1); }

void DataManager::PassCount(int value) {
    LocalStore::setInt(kPassCount, value);
    dot().userSet("user_pass_level_count", value);
}

bool DataManager::IsGuideComplete() { return LocalStore::getBoolText(kGuideComplete, false); }
void DataManager::IsGuideComplete(bool value) { LocalStore::setBoolText(kGuideComplete, value); }
// Music and sound are on until switched off; the guide flag above defaults to false.
bool DataManager::Bgm_Set() { return LocalStore::getBoolText(kBgm, true); }
void DataManager::Bgm_Set(bool on) { LocalStore::setBoolText(kBgm, on); }
bool DataManager::Sound_Set() { return LocalStore::getBoolText(kSound, true); }
void DataManager::Sound_Set(bool on) { LocalStore::setBoolText(kSound, on); }

// The saved day text has to equal today's, so the sign-in lapses by itself when the date changes.
bool DataManager::isSignin() { return LocalStore::getString(kSingle, "") == DateText::Today(); }

void DataManager::isSignin(bool value) {
    // Passing false does nothing: it does not take back a sign-in made today.
    if (value) LocalStore::setString(kSingle, DateText::Today());
}

int DataManager::ShareCount() { return LocalStore::getInt(kShareCount, 0); }
void DataManager::ShareCount(int value) { LocalStore::setInt(kShareCount, value); }

// ---- older balance and coins ----

float DataManager::getCurrentMoney() { return roundedFloat(LocalStore::getFloat(kCurrentMoney, 0.f), 3); }

// Stores the amount as given and does not call the updateUserInfo hook. Rounding to three decimals
// comes when it is read: 1.23456 reads back as 1.235.
void DataManager::setCurrentMoney(float money) { LocalStore::setFloat(kCurrentMoney, money); }

// Works on the float balance of this class, not on the decimal one in CommDataManager. The sum is
// rounded again so that float errors do not pile up over many additions, and the hook, if set,
// receives the new balance, not the amount added.
void DataManager::addMoney(float money) {
    float balance = roundedFloat(getCurrentMoney() + money, 3);
    LocalStore::setFloat(kCurrentMoney, balance);
    if (links().updateUserInfo) links().updateUserInfo(balance);
}

// Coins are derived from the balance at 10000 to 1, and the stored coin count is overwritten on
// each call. The balance is what counts: a number written to the coin key alone is gone after the
// next read.
int DataManager::getCoin() {
    // From the three-decimal text rather than float × 10000: a balance such as 0.009 is
    // 0.00899999961 as a float and would lose a coin to the cut.
    Decimal balance = Decimal::parse(threePlaces(getCurrentMoney())).value_or(Decimal{});
    // 0.009 becomes exactly 90 here, so cutting to the whole part loses nothing.
    int coin = static_cast<int>((balance * 10000).wholePart());
    LocalStore::setInt(kUserCoin, coin);
    return coin;
}

// id chooses the side effects: above 2 the coins are also passed to addContribute, and from 0 up a
// reward is counted. So id 3 does both, id 1 counts a reward only, and a negative id does neither.
void DataManager::addCoin(int coin, int id) {
    if (id > 2 && links().addContribute) links().addContribute(std::to_string(coin));
    // Must come before addMoney, because getCoin() works from the balance. At a balance of 0.5 and
    // 100 coins it writes 5000 + 100 = 5100, and the next line brings the balance to 0.51. In the
    // other order the 100 coins would be counted twice.
    LocalStore::setInt(kUserCoin, getCoin() + coin);
    addMoney(static_cast<float>(coin) / 10000.f);
    if (id >= 0) RewardNewManager::Instance().addRewardNum();
}

std::string DataManager::af_adset_id() { return LocalStore::getString(kAfAdsetId, ""); }
void DataManager::af_adset_id(std::string_view value) { LocalStore::setString(kAfAdsetId, value); }
std::string DataManager::af_keyevent() { return LocalStore::getString(kAfKeyevent, ""); }
void DataManager::af_keyevent(std::string_view value) { LocalStore::setString(kAfKeyevent, value); }

// ---- keys that no other part uses ----

int DataManager::KillMonsterJob() { return dailyCounter(kKillMonsterJob, kKillMonsterDate); }
// Writes the count and leaves its date alone; the matching getter is what moves the date on. The
// same holds for RobRedCount and ChangzhuRedCount.
void DataManager::KillMonsterJob(int value) { LocalStore::setInt(kKillMonsterJob, value); }
int DataManager::RobRedCount() { return dailyCounter(kRobRedCount, kRobDate); }
void DataManager::RobRedCount(int value) { LocalStore::setInt(kRobRedCount, value); }
int DataManager::ChangzhuRedCount() { return dailyCounter(kChangzhuRedCount, kChangzhuDate); }
void DataManager::ChangzhuRedCount(int value) { LocalStore::setInt(kChangzhuRedCount, value); }

int DataManager::PhoneQiandaoState() { return LocalStore::getInt(kPhoneQiandaoState, 0); }
void DataManager::PhoneQiandaoState(int value) { LocalStore::setInt(kPhoneQiandaoState, value); }
int DataManager::NewbeeTaskDay() { return LocalStore::getInt(kNewbeeTaskDay, 0); }
void DataManager::NewbeeTaskDay(int value) { LocalStore::setInt(kNewbeeTaskDay, value); }
int DataManager::RedTatal() { return LocalStore::getInt(kRedTatal, 0); }
void DataManager::RedTatal(int value) { LocalStore::setInt(kRedTatal, value); }
int DataManager::AtQiandaoDay() { return LocalStore::getInt(kAtQiandaoDay, 0); }
void DataManager::AtQiandaoDay(int value) { LocalStore::setInt(kAtQiandaoDay, value); }
std::string DataManager::QdSc() { return LocalStore::getString(kQdSc, ""); }
void DataManager::QdSc(std::string_view value) { LocalStore::setString(kQdSc, value); }
// The number of distinct days in the list, at least 1. The setter below ignores its argument and
// enters today if it is not there yet.
int DataManager::TaskDay() { return countDays(kTaskDay); }
void DataManager::TaskDay(int) { addToday(kTaskDay); }
std::string DataManager::WxOpenId() { return LocalStore::getString(kWxOpenId, ""); }
void DataManager::WxOpenId(std::string_view value) { LocalStore::setString(kWxOpenId, value); }
std::string DataManager::WxTokenId() { return LocalStore::getString(kWxTokenId, ""); }
void DataManager::WxTokenId(std::string_view value) { LocalStore::setString(kWxTokenId, value); }

nlohmann::json DataManager::EveryTaskConfig() {
    std::string text = LocalStore::getString(kEveryTask, "");
    if (text.empty()) return nlohmann::json::object();
    // Absent text and text that cannot be read as an object both end as an empty object, so
    // callers can look up fields without testing for null first.
    return jsonfields::parseObject(text, kEveryTask).value_or(nlohmann::json::object());
}

void DataManager::EveryTaskConfig(const nlohmann::json& record) { LocalStore::setString(kEveryTask, record.dump()); }

int DataManager::ChipHongdianIsOn() { return LocalStore::getInt(kChipHongdian, 1); }
void DataManager::ChipHongdianIsOn(int value) { LocalStore::setInt(kChipHongdian, value); }
// The default -1 tells "never stored" apart from a stored 0.
int DataManager::PlanListCount() { return LocalStore::getInt(kPlanListCount, -1); }
void DataManager::PlanListCount(int value) { LocalStore::setInt(kPlanListCount, value); }
std::string DataManager::PoolNumber() { return LocalStore::getString(kPoolNumber, "00000"); }
void DataManager::PoolNumber(std::string_view value) { LocalStore::setString(kPoolNumber, value); }
std::string DataManager::PrizePoolRefreshTime() { return LocalStore::getString(kPrizePoolTime, "1,1"); }

void DataManager::setPrizePoolTime(std::string_view time) {
    LocalStore::setString(kPrizePoolTime, time);
    engine::Engine* e = engine::Engine::current();
    // Precondition: an engine must be current. The assert is the sole check before e is
    // dereferenced, and the new time has already been saved by then.
    assert(e && "setPrizePoolTime needs a running engine for its random draw");
    engine::Random& random = e->random();
    // Drawn before head. Swapping the two draws would change the results of a given random
    // sequence.
    int b = random.range(10, 100);
    int hour = TimeUtils::ToLocal(TimeUtils::Now()).hour;
    // The local hour picks the band: before 9 the lowest, from 9 to 11 the middle one, from 12 on
    // the highest.
    int head = hour < 9 ? random.range(100, 300) : hour < 12 ? random.range(300, 600) : random.range(700, 1000);
    // The parts are joined as text, not added: 245 and 37 give "24537".
    PoolNumber(std::to_string(head) + std::to_string(b));
}

int DataManager::CurrentDayCallNum() { return LocalStore::getInt(dayKey(kCurrentDayCallNum), 0); }
// Replaces today's count; the date in the key keeps other days untouched.
void DataManager::CurrentDayCallNum(int value) { LocalStore::setInt(dayKey(kCurrentDayCallNum), value); }
// The default holds seven zeros, which makes 0 to 6 the valid indexes for splitSaveFlshNumber on a
// new store.
std::string DataManager::UserFiveFlsh() { return LocalStore::getString(kUserFiveFlsh, "0,0,0,0,0,0,0"); }

void DataManager::splitSaveFlshNumber(int index) {
    // Adds one to a single entry by reading the whole list, changing it and writing it back. On a
    // new store index 2 turns the list into "0,0,1,0,0,0,0".
    std::vector<int> counts = stringToIntListForDouHao(UserFiveFlsh());
    // The bound is the length of the stored list, not a fixed seven. An index outside it is logged
    // and nothing is written.
    if (index < 0 || index >= static_cast<int>(counts.size())) {
        engine::Log::warn(kTag, "splitSaveFlshNumber: no entry " + std::to_string(index) + " in \"" +
                                    UserFiveFlsh() + "\"");
        return;
    }
    ++counts[static_cast<std::size_t>(index)];
    LocalStore::setString(kUserFiveFlsh, listIntToString(counts));
}

int DataManager::CommonFlshNumber() { return LocalStore::getInt(kCommonFlsh, 0); }
void DataManager::CommonFlshNumber(int value) { LocalStore::setInt(kCommonFlsh, value); }
DataManager::DateTime DataManager::ActivityDay() { return storedMoment(kActivityDay).value_or(TimeUtils::Now()); }
// Saves the full moment, not just the day, and storedMoment parses it back.
void DataManager::ActivityDay(DateTime value) { LocalStore::setString(kActivityDay, DateText::Moment(value)); }
bool DataManager::HasCash() { return LocalStore::getInt(kHasCash, 0) == 1; }
void DataManager::HasCash(bool value) { LocalStore::setInt(kHasCash, value ? 1 : 0); }
int DataManager::GravityNum() { return LocalStore::getInt(kGravityNum, 3); }
// The argument is a choice, not a value: true puts the count back to 3, false takes one off the
// present count, so the first use on a new store leaves 2. setUniversalNum works the same way on
// its own key.
void DataManager::setGravityNum(bool isDefult) { LocalStore::setInt(kGravityNum, isDefult ? 3 : GravityNum() - 1); }
int DataManager::UniversalNum() { return LocalStore::getInt(kUniversalNum, 3); }
void DataManager::setUniversalNum(bool isDefult) {
    LocalStore::setInt(kUniversalNum, isDefult ? 3 : UniversalNum() - 1);
}
int DataManager::Score() { return LocalStore::getInt(kScore, 0); }
void DataManager::Score(int value) { LocalStore::setInt(kScore, value); }
int DataManager::RedInt() { return LocalStore::getInt(kRedInt, 0); }
void DataManager::RedInt(int value) { LocalStore::setInt(kRedInt, value); }
int DataManager::MergaLotteryRedNum() { return LocalStore::getInt(kMergaLotteryRedNum, 0); }
void DataManager::MergaLotteryRedNum(int value) { LocalStore::setInt(kMergaLotteryRedNum, value); }
int DataManager::CurrentLottery() { return LocalStore::getInt(kCurrentLottery, 1); }
void DataManager::CurrentLottery(int value) { LocalStore::setInt(kCurrentLottery, value); }
// Rounded to one decimal on reading while the setter stores the value as given: 2.46 is kept and
// reads as 2.5.
float DataManager::CurrentDebris() { return roundedFloat(LocalStore::getFloat(kCurrentDebris, 0.f), 1); }
void DataManager::CurrentDebris(float value) { LocalStore::setFloat(kCurrentDebris, value); }
// Reads 1 on a new store but 0 after setLoginTime has cleared it.
int DataManager::MergaRedNum() { return LocalStore::getInt(kMergaRedNum, 1); }
void DataManager::MergaRedNum(int value) { LocalStore::setInt(kMergaRedNum, value); }
int DataManager::ShowVideo() { return LocalStore::getInt(kShowVideo, 0); }
void DataManager::ShowVideo(int value) { LocalStore::setInt(kShowVideo, value); }
int DataManager::RedBagGiveUp() { return LocalStore::getInt(kRedBagGiveUp, 0); }
void DataManager::RedBagGiveUp(int value) { LocalStore::setInt(kRedBagGiveUp, value); }
int DataManager::ShowAli() { return LocalStore::getInt(kShowAli, 0); }
void DataManager::ShowAli(int value) { LocalStore::setInt(kShowAli, value); }
int DataManager::Nat() { return LocalStore::getInt(kNat, 0); }
void DataManager::Nat(int value) { LocalStore::setInt(kNat, value); }
int DataManager::CompositeCount() { return LocalStore::getInt(kCompositeCount, 0); }
void DataManager::CompositeCount(int value) { LocalStore::setInt(kCompositeCount, value); }
std::string DataManager::DailyRedTime() { return LocalStore::getString(kDailyRedTime, ""); }
void DataManager::DailyRedTime(std::string_view day) { LocalStore::setString(kDailyRedTime, day); }
// Starts at 100 when nothing is stored.
int DataManager::Amount() { return LocalStore::getInt(kAmount, 100); }
void DataManager::Amount(int value) { LocalStore::setInt(kAmount, value); }
void DataManager::SetOrganic(bool organic) { LocalStore::setInt(kOrganic, organic ? 1 : 0); }

// ---- utilities ----

std::vector<int> DataManager::stringToIntListForDouHao(std::string_view text) {
    std::vector<int> values;
    // Needed because splitDays would turn empty text into one empty part, giving a list with a
    // single 0 instead of an empty list.
    if (text.empty()) return values;
    for (const std::string& part : splitDays(std::string(text))) {
        auto d = Decimal::parse(part);
        // Rejects parts that do not parse, that have a fraction, such as "1.5", or that do not fit
        // 32 bits. The range is tested before the cast below, which could otherwise change the
        // number.
        if (!d || d->units() % Decimal::kScale != 0 || d->wholePart() < INT32_MIN || d->wholePart() > INT32_MAX) {
            engine::Log::warn(kTag, "\"" + part + "\" in \"" + std::string(text) + "\" is not an integer; reading 0");
            // A bad part becomes 0 instead of being skipped, so the entries after it keep their
            // index: "1,x,3" reads as 1, 0, 3.
            values.push_back(0);
        } else {
            values.push_back(static_cast<int>(d->wholePart()));
        }
    }
    return values;
}

// The reverse of stringToIntListForDouHao: 1, 0, 3 becomes "1,0,3" with no comma at the end, and
// an empty list becomes empty text, which reads back as an empty list.
std::string DataManager::listIntToString(const std::vector<int>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

void DataManager::clearChildrens(engine::Node& node) {
    // Taken first: a node outside a live scene leaves its parent at once, changing the list.
    std::vector<engine::Node*> children;
    for (const auto& child : node.children()) children.push_back(child.get());
    // Destroys the direct children and leaves node itself in place. The copied pointers own
    // nothing and must not be used after this loop.
    for (engine::Node* child : children) child->destroy();
}

// Matches the six listed values exactly; any other value, such as 2, gives an empty string that
// the caller has to expect. The results end in a slash, so a resource name can be appended
// directly.
std::string DataManager::getChipResourcesName(int value) {
    switch (value) {
    case 1: return "Game/yiyuan/";
    case 5: return "Game/wuyuan/";
    case 10: return "Game/shiyuan/";
    case 20: return "Game/ershiyuan/";
    case 50: return "Game/wushiyuan/";
    case 100: return "Game/yibaiyuan/";
    default: return "";
    }
}

void DataManager::ImageGray(engine::Image&, bool isgray) {
    // The engine draws images without materials, so "Material/Gray" can never be loaded: an image
    // asked to turn gray stays as it is, and clearing has nothing to clear.
    if (isgray) engine::Log::error(kTag, "ImageGray material null");
}
