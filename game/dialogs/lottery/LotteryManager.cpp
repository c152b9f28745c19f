/*
 * Loads the lottery record and makes up a day's winners around a moving pool. Loading has two
 * steps, tracked by stage_: the record, then the server time, and the first of answer and timeout
 * moves each step on. The clock must be set before DailyReset, since the day, the feed and which
 * draws are past all follow from it. Count gives a draw its amount and shifts the shared totalNum,
 * which a repeating timer raises in between and announces to the dialog.
 */
#include "game/dialogs/lottery/LotteryManager.h"

#include <algorithm>
#include <chrono>

#include "engine/loop/Engine.h"
#include "engine/loop/Random.h"
#include "engine/res/Resources.h"
#include "game/data/DateText.h"
#include "game/framework/msg/EventMgrHelper.h"
#include "game/framework/timer/TimerManager.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/SettingKeys.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpManager.h"

namespace {
constexpr const char* kTag = "LotteryManager";

engine::Engine* eng() { return engine::Engine::current(); }

// Whole days from a to b; null when either text is not a day.
std::optional<int> daysBetween(const std::string& a, const std::string& b) {
    auto da = DateText::ParseDay(a);
    auto db = DateText::ParseDay(b);
    if (!da || !db) return std::nullopt;
    return DateText::DaysBetween(*da, *db);
}

// Steps in 24-hour units from local noon, so an hour gained or lost to summer time still lands on
// the intended day. Text that is not a day comes back unchanged.
std::string shiftDay(const std::string& day, int days) {
    auto d = DateText::ParseDay(day);
    if (!d) return day;
    return DateText::DayText(TimeUtils::LocalTime(d->year, d->month, d->day, 12) + std::chrono::hours(24) * days);
}

std::string join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : "; ") + p;
    return s;
}
}  // namespace

engine::Random& LotteryManager::Rnd() {
    if (engine::Engine* e = eng()) return e->random();
    static engine::Random own(17);
    return own;
}

// ---------------------------------------------------------------- clock

void LotteryManager::SetClock(int64_t serverTime) {
    startTime = serverTime;
    // Lets NowSeconds add only what has passed since: server time 1000 set at engine second 20
    // reads 1005 at second 25.7.
    clockBase_ = eng() ? eng()->time() : 0;
}

int64_t LotteryManager::NowSeconds() const {
    const double since = eng() ? eng()->time() - clockBase_ : 0;
    return startTime + static_cast<int64_t>(since);
}

TimeUtils::LocalDateTime LotteryManager::Now() const {
    return TimeUtils::ToLocal(TimeUtils::DateTime{} + std::chrono::seconds(NowSeconds()));
}

std::string LotteryManager::Today() const {
    return DateText::DayText(TimeUtils::DateTime{} + std::chrono::seconds(NowSeconds()));
}

// ---------------------------------------------------------------- server

void LotteryManager::GetLotteryRequest(std::function<void()> action) {
    if (loaded_ || loading_) {
        DebugUtil::LogWarn(kTag, "the record is loaded once per run; the second request only calls back");
        if (action) action();
        return;
    }
    loading_ = true;
    action_ = std::move(action);
    // Set ahead of the request, because the callback accepts an answer only in stage 1.
    stage_ = 1;
    CommHttpManager::Instance().getUserData<std::string>(
        kRecordKey, [this](bool found, std::optional<std::string> value) {
            if (stage_ != 1) return;  // the wait gave up on it
            OnRecord(true, found && value ? &*value : nullptr);
        });
    const double wait = eng() ? eng()->settings().get(setting::ServerTimeout) : 5.0;
    // This timer is not cancelled when the answer arrives; it finds another stage and does
    // nothing. The server time has a wait of its own, so with 5 seconds for each a load can take
    // about 10.
    TimerManager::Ins().SetOnceTimer(static_cast<int>(wait * 1000), [this] {
        if (stage_ != 1) return;
        DebugUtil::LogWarn(kTag, "no answer for the lottery record; a fresh one is used and not stored this run");
        OnRecord(false, nullptr);
    });
}

// Reached by the answer or by the timeout. An answer without a record leads to a fresh one that
// may be saved; a timeout leads to one that may not, as the server's copy was not seen.
void LotteryManager::OnRecord(bool answered, const std::string* text) {
    stage_ = 2;
    saveAllowed_ = answered;
    lotteryData = LotteryData{};
    if (text) {
        std::vector<std::string> problems;
        lotteryData = ReadLotteryData(*text, problems);
        if (!problems.empty()) DebugUtil::LogWarn(kTag, "stored LotteryData: " + join(problems));
    }
    HttpManager::Instance().GetServerTime([this](int64_t t) {
        if (stage_ == 2) OnServerTime(t);
    });
    const double wait = eng() ? eng()->settings().get(setting::ServerTimeout) : 5.0;
    TimerManager::Ins().SetOnceTimer(static_cast<int>(wait * 1000), [this] {
        if (stage_ != 2) return;
        DebugUtil::LogWarn(kTag, "no server time; the lottery follows the device clock this run");
        OnServerTime(std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count());
    });
}

void LotteryManager::OnServerTime(int64_t serverTime) {
    // From here on the later of the server's answer and the timeout is dropped.
    stage_ = 0;
    SetClock(serverTime);
    loaded_ = true;
    loading_ = false;
    DailyReset();
    // Cleared by hand because a moved-from std::function has no guaranteed state. The callback
    // runs with the record and the clock already in place.
    if (auto action = std::move(action_)) {
        action_ = nullptr;
        action();
    }
    StartPool();
}

void LotteryManager::EnsureLoaded() {
    if (loaded_) return;
    if (!lotteryData.date.empty()) {  // made already, on the clock it was made with
        loaded_ = true;
        StartPool();
        return;
    }
    DebugUtil::LogWarn(kTag, "the lottery opened before its record loaded; a fresh record on the device clock");
    // Stage 0 keeps an answer still on its way from replacing the record made here. Saving is
    // blocked before DailyReset, which would otherwise store this record over one the server may
    // hold.
    stage_ = 0;
    loading_ = false;
    saveAllowed_ = false;
    SetClock(std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count());
    loaded_ = true;
    DailyReset();
    StartPool();
}

bool LotteryManager::SaveLotteryRequest() {
    if (lotteryData.date.empty()) return false;  // nothing loaded or made yet
    if (!saveAllowed_) {
        LogUtil::Log(kTag, "the record was not fetched this run; not stored over the server's");
        return false;
    }
    CommHttpManager::Instance().saveUserData(kRecordKey, WriteLotteryData(lotteryData));
    return true;
}

void LotteryManager::SaveAndWait(double seconds) {
    if (!SaveLotteryRequest()) return;
    engine::Engine* e = eng();
    if (!e || seconds <= 0) return;
    // The process ends right after this: let the network finish the request, within the bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Waits in slices of 1 to 50 ms, so with 800 ms left it polls and checks the deadline again
    // after at most 50. The steady clock keeps the bound independent of changes to the system
    // time.
    while (e->http().pending() > 0 && std::chrono::steady_clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        e->http().waitForActivity(static_cast<int>(std::clamp<int64_t>(left.count(), 1, 50)));
        e->http().poll();
    }
    if (e->http().pending() > 0) DebugUtil::LogWarn(kTag, "the lottery record's save did not finish before quitting");
}

// ---------------------------------------------------------------- rules

void LotteryManager::DailyReset() {
    LotteryData& d = lotteryData;
    const std::string today = Today();
    if (d.date.empty()) {
        d.date = today;
        d.today_usage_num = 0;
        d.total_usage_num = 0;
        d.first_Login_game = true;
        CreatTodayInfo(today);
        SaveLotteryRequest();
        return;
    }
    if (d.date != today) {
        if (auto days = daysBetween(d.date, today); days && *days < 0)
            DebugUtil::LogWarn(kTag, "the server day " + today + " is before the record's day " + d.date + "; today starts afresh");
        d.date = today;
        d.today_usage_num = 0;
        CreatTodayInfo(today);
        SaveLotteryRequest();
    } else if (d.rewardDoc.rewards.empty()) {
        // Today's feed was lost (a damaged record): made again rather than shown empty.
        CreatTodayInfo(today);
    }
    // Restarts the pool at a random point between its last value and max: 200,000,000 gives
    // something from there up to 450,000,000. A total at or beyond either limit starts from min
    // instead.
    int t = d.rewardDoc.totalNum;
    if (t >= max || t <= min) t = min;
    d.rewardDoc.totalNum = Rnd().range(t, max);
}

// Reads the file once and keeps the result, even after a failed read. Lines may end in LF or CRLF,
// and blank ones are dropped. At least one entry comes back, which TakeName needs to pick an
// index.
const std::vector<std::string>& LotteryManager::NameList() {
    if (nameListRead_) return nameList_;
    nameListRead_ = true;
    std::shared_ptr<engine::TextAsset> asset = eng() ? eng()->resources().loadText("file/name") : nullptr;
    if (asset) {
        const std::string& text = asset->text();
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) nameList_.push_back(std::move(line));
            start = end + 1;
        }
    }
    if (nameList_.empty()) {
        DebugUtil::LogError(kTag, "the name list file/name is missing or empty; winners get a stand-in name");
        nameList_.push_back("幸运玩家");
    }
    return nameList_;
}

// The entry leaves today's names, so it cannot be drawn again until they are refilled.
std::string LotteryManager::TakeName() {
    std::vector<std::string>& names = lotteryData.rewardDoc.names;
    if (names.empty()) {
        DebugUtil::LogWarn(kTag, "today's names ran out; the list starts again");
        names = NameList();
    }
    const int i = Rnd().range(0, static_cast<int>(names.size()));
    std::string name = std::move(names[i]);
    names.erase(names.begin() + i);
    return name;
}

std::string LotteryManager::TakeIcon() {
    std::vector<std::string>& icons = lotteryData.rewardDoc.icons;
    if (icons.empty()) {
        for (int k = 1; k <= kIcons; ++k) icons.push_back(std::to_string(k));
    }
    const int i = Rnd().range(0, static_cast<int>(icons.size()));
    std::string icon = std::move(icons[i]);
    icons.erase(icons.begin() + i);
    return icon;
}

// Names and icons are refilled first because Create takes from them. The clock must be set too, as
// Create asks it which draws are past.
void LotteryManager::CreatTodayInfo(const std::string& date) {
    RewardDocList& l = lotteryData.rewardDoc;
    l.names = NameList();
    l.icons.clear();
    for (int k = 1; k <= kIcons; ++k) l.icons.push_back(std::to_string(k));
    l.count2 = l.count5 = 0;
    l.rewards.clear();
    const int hourNow = Now().hour;
    bool bigToday = false;
    if (!l.bigReward) {
        // Dated two days back, this prize stays out of today's feed, and the next one is due five
        // days from now at the earliest.
        l.bigReward = Create(shiftDay(date, -2), Rnd().range(0, hourNow), 1, LotteryType::percentage15);
    } else {
        // A grand prize dated after today (the clock went back) is as stale as an old one.
        auto days = daysBetween(l.bigReward->date, date);
        // Six days after its date the prize still stands; on the seventh a new one is made and
        // joins today's feed. An unreadable date is replaced as well.
        if (!days || *days > 6 || *days < 0) {
            l.bigReward = Create(date, Rnd().range(0, hourNow), 1, LotteryType::percentage15);
            l.rewards.push_back(*l.bigReward);
            bigToday = true;
        }
    }
    for (int hour = 0; hour < 24; ++hour) {
        for (int bout = 1; bout <= 2; ++bout) {
            // The grand prize takes over its slot: at hour 9, bout 1 that draw is skipped, and 47
            // others plus the prize still make 48.
            if (bigToday && hour == l.bigReward->hour && bout == l.bigReward->bout) continue;
            LotteryType type = l.count2 >= kMax2Percent ? LotteryType::percentage5
                                                        : static_cast<LotteryType>(Rnd().range(0, 2));
            if (type == LotteryType::percentage2) ++l.count2;
            else ++l.count5;
            l.rewards.push_back(Create(date, hour, bout, type));
        }
    }
}

// Takes a name and an icon for the draw, and sets the amount at once only if it is past or a grand
// prize. Others wait for a later Count, so they do not move the pool early.
RewardDoc LotteryManager::Create(const std::string& date, int hour, int bout, LotteryType type) {
    RewardDoc d;
    d.rewardType = static_cast<int>(type);
    d.date = date;
    d.hour = hour;
    d.bout = bout;
    d.minute = bout == 1 ? Rnd().range(5, 25) : Rnd().range(35, 55);
    d.name = RewardDoc::EncodeName(TakeName());
    d.icon = TakeIcon();
    const TimeUtils::LocalDateTime now = Now();
    auto days = daysBetween(date, Today());
    const bool dateBeforeToday = days && *days > 0;
    // For today at 14:40, hour 14 bout 1 counts as past but bout 2 does not; at 14:20 neither
    // does. With a date before today the hour does not matter.
    const bool later = hour >= now.hour && !dateBeforeToday && type != LotteryType::percentage15 &&
                       !(bout == 1 && hour == now.hour && now.minute > 30);
    if (!later) Count(d);
    return d;
}

// Moves the pool first, then takes the share from the new total. Above min the pool shrinks by
// 0.01% to 1%, otherwise it grows by 5% to 10%. For example, 200,000,000 less 0.5% is 199,000,000,
// of which 2% is 3,980,000.
int LotteryManager::CountMoney(LotteryType type) {
    int& total = lotteryData.rewardDoc.totalNum;
    int64_t t = total;
    if (t > min) t -= static_cast<int64_t>(Rnd().range(0.0001f, 0.01f) * t);
    else t += static_cast<int64_t>(Rnd().range(0.05f, 0.1f) * t);
    total = static_cast<int>(std::clamp<int64_t>(t, 0, INT32_MAX));
    switch (type) {
    case LotteryType::percentage2: return static_cast<int>(total * 0.02);
    case LotteryType::percentage5: return static_cast<int>(total * 0.05);
    case LotteryType::percentage15: return static_cast<int>(total * 0.15);
    }
    return 0;
}

void LotteryManager::Count(RewardDoc& doc) {
    // Without this check a second call would change the amount already shown and move the pool
    // again.
    if (doc.isCount) return;
    doc.rewardNum = CountMoney(doc.type());
    doc.isCount = true;
}

// Looks for the second bout of the previous hour: at 14:10 that is hour 13, bout 2. The stored
// draw is counted before it is copied, so later calls show the same amount. Without such a slot
// the last entry is used, and an empty feed gives a blank draw.
RewardDoc LotteryManager::GetLastReward() {
    std::vector<RewardDoc>& rewards = lotteryData.rewardDoc.rewards;
    if (rewards.empty()) return RewardDoc{};
    const int hourNow = Now().hour;
    const int hour = hourNow == 0 ? 23 : hourNow - 1;
    for (RewardDoc& d : rewards) {
        if (d.hour == hour && d.bout == 2) {
            Count(d);
            return d;
        }
    }
    Count(rewards.back());
    return rewards.back();
}

// Gathers indexes, not pointers, because appending to rewards may move its storage. Today's
// finished hours come first and yesterday fills the rest: at 03:20, hours 0 to 2 give 6 draws and
// yesterday's hours 23 and 22 give 4.
std::vector<RewardDoc> LotteryManager::GetRewards() {
    constexpr std::size_t kWanted = 10;
    std::vector<RewardDoc>& rewards = lotteryData.rewardDoc.rewards;
    const std::string today = Today();
    const std::string yesterday = shiftDay(today, -1);
    const int hourNow = Now().hour;
    std::vector<std::size_t> picked;
    for (std::size_t i = rewards.size(); i-- > 0 && picked.size() < kWanted;)
        if (rewards[i].date == today && rewards[i].hour < hourNow) picked.push_back(i);
    // Yesterday's slots are made once and kept, so opening the list again adds nothing.
    std::vector<std::size_t> before;
    for (std::size_t i = 0; i < rewards.size(); ++i)
        if (rewards[i].date == yesterday) before.push_back(i);
    // The same order in which the loop below makes missing slots, so kept ones reappear where they
    // stood.
    auto order = [&](std::size_t a, std::size_t b) {
        return rewards[a].hour != rewards[b].hour ? rewards[a].hour > rewards[b].hour : rewards[a].bout < rewards[b].bout;
    };
    std::sort(before.begin(), before.end(), order);
    for (std::size_t i : before) {
        if (picked.size() >= kWanted) break;
        picked.push_back(i);
    }
    for (int hour = 23; hour >= 0 && picked.size() < kWanted; --hour) {
        for (int bout = 1; bout <= 2 && picked.size() < kWanted; ++bout) {
            const bool have = std::any_of(before.begin(), before.end(), [&](std::size_t i) {
                return rewards[i].hour == hour && rewards[i].bout == bout;
            });
            if (have) continue;
            rewards.push_back(Create(yesterday, hour, bout, static_cast<LotteryType>(Rnd().range(0, 2))));
            picked.push_back(rewards.size() - 1);
        }
    }
    std::vector<RewardDoc> out;
    out.reserve(picked.size());
    for (std::size_t i : picked) {
        Count(rewards[i]);
        out.push_back(rewards[i]);
    }
    return out;
}

void LotteryManager::StartPool() {
    TimerManager& timers = TimerManager::Ins();
    // Several paths start the pool; a second timer would double its growth.
    if (timers.GetTimer(TimerDef::lottery)) return;
    timers.SetRepeatTimer(TimerDef::lottery, 1000, -1, nullptr, [this](int) { PoolTick(); });
}

// Adds a small part of the gap to max: at 150,000,000 the gap of 300,000,000 gives about 3,750.
// Under a gap of 80,000 the cast yields 0 and the pool stands still. Listeners hear of the total
// on every second tick.
void LotteryManager::PoolTick() {
    RewardDocList& l = lotteryData.rewardDoc;
    if (l.totalNum < max) l.totalNum += static_cast<int>((max - l.totalNum) * 0.0000125);
    if (++l.updateCount >= 2) {
        l.updateCount = 0;
        EventMgrHelper::Ins().PushEvent(EventDef::LotteryMoney, -1, -1, std::to_string(l.totalNum));
    }
}

// A comma goes in where the digits left are a multiple of three, but not before the first:
// "-1234567" becomes "-1,234,567". Text such as "1.5" keeps its form and still gets subStr.
std::string LotteryManager::NumFormat(const std::string& num, const std::string& subStr) {
    const std::size_t start = !num.empty() && num[0] == '-' ? 1 : 0;
    const std::size_t digits = num.size() - start;
    if (digits == 0 || !std::all_of(num.begin() + start, num.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return num + subStr;
    std::string out = num.substr(0, start);
    for (std::size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += num[start + i];
    }
    return out + subStr;
}
