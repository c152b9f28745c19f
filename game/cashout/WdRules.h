#pragma once
// The withdrawal rules as plain functions over the configuration and the record, so the
// manager, the withdraw panel and the tests share one reading of them: record set-up and the day
// rollover, the remaining counts after an application and from the history, the checks an
// application must pass, and the texts the tier list shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/cashout/WdConfigInfoBean.h"
#include "protocol/Decimal.h"
#include "protocol/WithdrawRecords.h"

using protocol::WdLvResponseBen;

namespace WdRules {

inline constexpr const char* kNoMoney = "余额不足";
inline constexpr const char* kInOrder = "请依次提现";
inline constexpr const char* kUnlimited = "不限次数";

// The versions whose records never need the money reset (besides the running one).
inline constexpr int kKnownVersions[] = {120, 123, 127, 128, 130, 131, 132, 134, 135, 137};

// One remaining-count entry per tier, with the tier's amount and count.
std::vector<LeaveCount> LeaveFromTiers(const std::vector<WdMoneyLevel>& tiers);

// A day key "2024-3-7" as (year, month, day); nullopt when it is not one.
struct Day {
    int year = 0, month = 0, day = 0;
    bool operator==(const Day&) const = default;
};
std::optional<Day> ParseDayKey(std::string_view key);
// An unreadable key never counts as the same day, so a damaged lastDate rolls over once.
bool SameDayKey(std::string_view a, std::string_view b);

struct SetUpFacts {
    std::string dayKey;    // the server day
    std::string testType;  // "A" or "B"
    int isRegister = 0;    // of the stored login record
    int versionCode = 0;
};

struct SetUpResult {
    WithDrawInfo info;
    bool save = false;      // the record changed and goes back to the server
    bool newDay = false;    // a rollover happened (invitation day hooks, piggy bank shown again)
    bool resetMoney = false;  // the version rule asks for the money reset
};

// What the record looks like after loading: the server's record (or none) on the server day.
SetUpResult SetUpRecord(std::optional<WithDrawInfo> stored, const WdConfigInfoBean& config, const SetUpFacts& facts);

// The version rule: a returning user whose record comes from an unknown version.
bool NeedsMoneyReset(int isRegister, int createVersion, int versionCode);

// An accepted application of `amount`: the first entry of that amount loses one; below 100 a
// negative count goes back to 0. False when no entry has that amount.
bool TakeOne(WithDrawInfo& info, Decimal amount);

// Remaining counts recounted from the past applications (all states). True when an entry was set.
bool RecountFromHistory(WithDrawInfo& info, const WdConfigInfoBean& config, const std::vector<WdLvResponseBen>& history);

// The refusal text for applying for tier `s` with `balance`, or nullopt when it may be sent.
// A position outside the tiers is refused too (nothing to apply for).
std::optional<std::string> CheckApplication(Decimal balance, const WdConfigInfoBean& config, const WithDrawInfo& info,
                                            int s);

// The badge of a tier with `count` left; nullopt when the badge is hidden (count 0).
std::optional<std::string> Badge(int count);

// Entries sorted by amount, ascending (stable).
void SortLeave(std::vector<LeaveCount>& leave);
// Position of the first entry with a count other than 0; -1 when every tier is used up.
int FirstOpen(const std::vector<LeaveCount>& leave);
// Some tier is used up for today.
bool AnyUsedUp(const std::vector<LeaveCount>& leave);

// An amount as the texts show it: no trailing zeros ("0.3", "1", "0.35").
std::string AmountText(Decimal amount);

// 1 + the past applications of `amount` created on the server day (local dates).
int SameDayNumber(const std::vector<WdLvResponseBen>& history, Decimal amount, std::string_view dayKey);

}  // namespace WdRules
