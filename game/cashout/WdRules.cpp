/*
 * Turns the configured tiers, the player's record and the past applications into decisions and
 * texts, keeping no state between calls. SetUpRecord takes a freshly loaded record, creates or
 * rolls it over, and then asks NeedsMoneyReset about the result. Afterwards TakeOne and
 * RecountFromHistory change the remaining counts in place, and CheckApplication reads them.
 * Positions in `money_level` and `leave_num` are taken to match, so reordering one alone would
 * pair amounts with the wrong counts.
 */
#include "game/cashout/WdRules.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>

#include "game/framework/util/TimeUtils.h"

namespace WdRules {

namespace {
const Decimal kHundred = Decimal::fromInt(100);

// The whole text must be a number: from_chars skips no blanks, and the end check refuses "3x". In
// that case `out` may already hold 3, so callers must drop it on false.
bool readInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::vector<LeaveCount> LeaveFromTiers(const std::vector<WdMoneyLevel>& tiers) {
    std::vector<LeaveCount> out;
    out.reserve(tiers.size());
    for (const WdMoneyLevel& t : tiers) out.push_back({t.money, t.count});
    return out;
}

// Splits at the first two dashes, so "2024-3-7-1" leaves "7-1" as the day and is refused. Leading
// zeros do no harm: "2024-03-07" gives the same Day as "2024-3-7", which is why keys are compared
// parsed and not as text.
std::optional<Day> ParseDayKey(std::string_view key) {
    const auto a = key.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    const auto b = key.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    Day d;
    if (!readInt(key.substr(0, a), d.year) || !readInt(key.substr(a + 1, b - a - 1), d.month) ||
        !readInt(key.substr(b + 1), d.day))
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
    return d;
}

bool SameDayKey(std::string_view a, std::string_view b) {
    auto da = ParseDayKey(a);
    auto db = ParseDayKey(b);
    return da && db && *da == *db;
}

// Version 0, which SetUpRecord gives a new record when `isRegister` is 0, is neither a known
// version nor normally the running one, so such a record asks for the reset.
bool NeedsMoneyReset(int isRegister, int createVersion, int versionCode) {
    if (isRegister != 0) return false;
    if (createVersion == versionCode) return false;
    return std::find(std::begin(kKnownVersions), std::end(kKnownVersions), createVersion) == std::end(kKnownVersions);
}

SetUpResult SetUpRecord(std::optional<WithDrawInfo> stored, const WdConfigInfoBean& config, const SetUpFacts& facts) {
    SetUpResult r;
    if (stored) {
        r.info = std::move(*stored);
        WithDrawInfo& info = r.info;
        // A record without a date only receives one: `newDay` stays false, and the counts and
        // today's reward are kept.
        if (info.lastDate.empty()) {
            info.lastDate = facts.dayKey;
            ++info.loginDay;
            r.save = true;
        } else if (!SameDayKey(info.lastDate, facts.dayKey)) {
            r.newDay = true;
            // Only test type "A" gets its counts refilled on a new day; otherwise the remaining
            // counts carry over.
            if (facts.testType == "A") {
                // With a different number of tiers the list is rebuilt, amounts included. With
                // equal numbers only the counts are copied by position, and the stored amounts
                // stay.
                if (info.leave_num.size() != config.money_level.size()) {
                    info.leave_num = LeaveFromTiers(config.money_level);
                } else {
                    for (std::size_t i = 0; i < info.leave_num.size(); ++i)
                        info.leave_num[i].count = config.money_level[i].count;
                }
            }
            // Must come before today's value is cleared: 500 earned today becomes yesterday 500
            // and today 0.
            info.yesterday_reward_value = info.today_reward_value;
            info.today_reward_value = 0;
            ++info.loadDay;
            ++info.loginDay;
            info.wdIndex = 0;
            info.lastDate = facts.dayKey;
            r.save = true;
        }
    } else {
        WithDrawInfo& info = r.info;
        info.leave_num = LeaveFromTiers(config.money_level);
        info.createVersion = facts.isRegister == 1 ? facts.versionCode : 0;
        info.lastDate = facts.dayKey;
        info.loginDay = 1;
        r.save = true;
    }
    // Asked last because a new record receives its `createVersion` only in the branch above.
    r.resetMoney = NeedsMoneyReset(facts.isRegister, r.info.createVersion, facts.versionCode);
    return r;
}

bool TakeOne(WithDrawInfo& info, Decimal amount) {
    for (LeaveCount& e : info.leave_num) {
        if (e.money != amount) continue;
        --e.count;
        // For an amount of 50 with count 0, the decrement gives -1 and this puts it back to 0.
        if (amount < kHundred && e.count < 0) e.count = 0;
        return true;
    }
    return false;
}

bool RecountFromHistory(WithDrawInfo& info, const WdConfigInfoBean& config, const std::vector<WdLvResponseBen>& history) {
    std::map<Decimal, int> taken;
    for (const WdLvResponseBen& h : history) ++taken[h.withdraw_value];
    bool changed = false;
    // The record's entries and the tiers share positions; a record longer than the tiers (an
    // older configuration) has nothing to recount its extra entries against.
    const std::size_t n = std::min(info.leave_num.size(), config.money_level.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto it = taken.find(info.leave_num[i].money);
        if (it == taken.end()) continue;
        // Starts from the configured count and not from the current one, so repeating the recount
        // does not subtract twice. A tier of 3 with two past applications gives 1, and with five
        // it gives 0.
        info.leave_num[i].count = std::max(0, config.money_level[i].count - it->second);
        changed = true;
    }
    return changed;
}

std::optional<std::string> CheckApplication(Decimal balance, const WdConfigInfoBean& config, const WithDrawInfo& info,
                                            int s) {
    if (s < 0 || s >= int(config.money_level.size())) return std::string("请选择提现金额");
    const Decimal amount = config.money_level[std::size_t(s)].money;
    if (balance < amount) return std::string(kNoMoney);
    // Each earlier tier must stand at exactly 0. With counts 0, 2, 1 and `s` = 2, the 2 at
    // position 1 refuses the application; an unlimited -1 would block it as well.
    for (int i = 0; i < s && i < int(info.leave_num.size()); ++i)
        if (info.leave_num[std::size_t(i)].count != 0) return std::string(kInOrder);
    return std::nullopt;
}

std::optional<std::string> Badge(int count) {
    if (count == 0) return std::nullopt;
    if (count == -1) return std::string(kUnlimited);
    return "剩余" + std::to_string(count) + "次";
}

void SortLeave(std::vector<LeaveCount>& leave) {
    std::stable_sort(leave.begin(), leave.end(), [](const LeaveCount& a, const LeaveCount& b) { return a.money < b.money; });
}

int FirstOpen(const std::vector<LeaveCount>& leave) {
    for (std::size_t i = 0; i < leave.size(); ++i)
        if (leave[i].count != 0) return int(i);
    return -1;
}

bool AnyUsedUp(const std::vector<LeaveCount>& leave) {
    return std::any_of(leave.begin(), leave.end(), [](const LeaveCount& e) { return e.count == 0; });
}

std::string AmountText(Decimal amount) {
    std::string t = amount.format(2);
    // Without this check a whole amount such as "100" would be stripped to "1". With a point
    // present the loop stops there at the latest, and "1." then loses the point.
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

int SameDayNumber(const std::vector<WdLvResponseBen>& history, Decimal amount, std::string_view dayKey) {
    const auto day = ParseDayKey(dayKey);
    // An unreadable day key also returns this starting value, as if nothing had been applied for
    // yet.
    int n = 1;
    if (!day) return n;
    for (const WdLvResponseBen& h : history) {
        if (h.withdraw_value != amount) continue;
        // `created_at` is counted in seconds from the epoch and turned into a local date before it
        // is compared with the server day.
        const auto local = TimeUtils::ToLocal(TimeUtils::DateTime{} + std::chrono::seconds(h.created_at));
        if (local.year == day->year && local.month == day->month && local.day == day->day) ++n;
    }
    return n;
}

}  // namespace WdRules
