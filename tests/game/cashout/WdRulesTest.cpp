// The withdrawal rules over small configurations: record set-up and the day rollover by test
// group, the version rule, the remaining counts after an application and from the history, the
// checks before sending, the tier badges and the same-day application number.

#include "game/cashout/WdRules.h"

#include <gtest/gtest.h>

#include <chrono>

#include "game/framework/util/TimeUtils.h"
#include "tests/game/data/StoreFixture.h"

namespace {

Decimal D(const char* text) { return *Decimal::parse(text); }

WdConfigInfoBean Tiers(std::vector<std::pair<const char*, int>> tiers) {
    WdConfigInfoBean c;
    for (auto& [m, n] : tiers) c.money_level.push_back({D(m), n});
    return c;
}

std::vector<int> Counts(const WithDrawInfo& info) {
    std::vector<int> out;
    for (const LeaveCount& e : info.leave_num) out.push_back(e.count);
    return out;
}

// The values differ from each other so that a rollover shows where each one went: 4200 must move
// to yesterday's value and push out 17, loadDay goes from 3 to 4, loginDay from 4 to 5, and
// wdIndex from 2 back to 0.
WithDrawInfo Yesterday(std::vector<std::pair<const char*, int>> leave) {
    WithDrawInfo info;
    for (auto& [m, n] : leave) info.leave_num.push_back({D(m), n});
    info.lastDate = "2024-3-6";
    info.today_reward_value = 4200;
    info.yesterday_reward_value = 17;
    info.loadDay = 3;
    info.loginDay = 4;
    info.wdIndex = 2;
    info.createVersion = 123;
    return info;
}

// The 123 is the version that a new user's record receives as createVersion below. Yesterday()
// carries the same number, so its records do not fall under the money reset.
const WdRules::SetUpFacts kToday{"2024-3-7", "A", 0, 123};

TEST(WdRecordSetUp, RolloverRefillsOnlyInGroupA) {
    const WdConfigInfoBean three = Tiers({{"0.3", 1}, {"1", 3}, {"5", 5}});
    // One tier more than the stored record has entries, so group A must take the list from the
    // configuration, while group B stays at three entries.
    const WdConfigInfoBean four = Tiers({{"0.3", 1}, {"1", 3}, {"5", 5}, {"10", -1}});
    struct Case {
        const char* name;
        // A reference, so the two configurations have to be declared before the table and outlive
        // it.
        const WdConfigInfoBean& config;
        const char* group;
        std::vector<int> counts;
        std::size_t entries;
    } cases[] = {
        {"A refills", three, "A", {1, 3, 5}, 3},
        {"B keeps", three, "B", {0, 2, 5}, 3},
        {"A rebuilds for a new tier", four, "A", {1, 3, 5, -1}, 4},
        {"B keeps the old list", four, "B", {0, 2, 5}, 3},
    };
    for (const Case& c : cases) {
        WdRules::SetUpFacts facts = kToday;
        facts.testType = c.group;
        auto r = WdRules::SetUpRecord(Yesterday({{"0.3", 0}, {"1", 2}, {"5", 5}}), c.config, facts);
        EXPECT_EQ(Counts(r.info), c.counts) << c.name;
        // Has to be an ASSERT: a shorter list would make the read of entry 3 below run past its
        // end.
        ASSERT_EQ(r.info.leave_num.size(), c.entries) << c.name;
        if (c.entries == 4) {
            EXPECT_EQ(r.info.leave_num[3].money, D("10")) << c.name;
        }
        // These checks are the same for both groups: the group decides about the counts alone,
        // while the day counters, the reward values and the date roll over either way.
        EXPECT_TRUE(r.newDay && r.save) << c.name;
        EXPECT_EQ(r.info.yesterday_reward_value, 4200) << c.name;
        EXPECT_EQ(r.info.today_reward_value, 0) << c.name;
        EXPECT_EQ(r.info.loadDay, 4) << c.name;
        EXPECT_EQ(r.info.loginDay, 5) << c.name;
        EXPECT_EQ(r.info.wdIndex, 0) << c.name;
        EXPECT_EQ(r.info.lastDate, "2024-3-7") << c.name;
    }
}

TEST(WdRecordSetUp, SameDayEmptyDateAndNoRecord) {
    const WdConfigInfoBean config = Tiers({{"0.3", 1}, {"1", 3}});

    WithDrawInfo today = Yesterday({{"0.3", 0}, {"1", 2}});
    today.lastDate = "2024-03-07";  // the same date written with a leading zero
    auto same = WdRules::SetUpRecord(today, config, kToday);
    // Dates are compared as calendar days. A text comparison would take 2024-03-07 and 2024-3-7
    // for different days and roll the record over a second time.
    EXPECT_FALSE(same.save || same.newDay);
    EXPECT_EQ(same.info, today);

    WithDrawInfo undated = Yesterday({{"0.3", 0}, {"1", 2}});
    undated.lastDate = "";
    auto first = WdRules::SetUpRecord(undated, config, kToday);
    EXPECT_TRUE(first.save);
    // An empty date is a third case between the same day and a new one: the record gets dated and
    // loginDay rises from 4 to 5, but the counts stay at 0 and 2 although group A would refill
    // them on a new day.
    EXPECT_FALSE(first.newDay);
    EXPECT_EQ(first.info.lastDate, "2024-3-7");
    EXPECT_EQ(first.info.loginDay, 5);
    EXPECT_EQ(Counts(first.info), (std::vector<int>{0, 2}));

    // A damaged date is not today: one rollover, then the record is dated again.
    WithDrawInfo damaged = Yesterday({{"0.3", 0}, {"1", 2}});
    damaged.lastDate = "yesterday";
    EXPECT_TRUE(WdRules::SetUpRecord(damaged, config, kToday).newDay);

    // With no record, both kinds of user start with the full counts of the tiers; the flag changes
    // just createVersion and the money reset.
    for (int isRegister : {0, 1}) {
        WdRules::SetUpFacts facts = kToday;
        facts.isRegister = isRegister;
        auto fresh = WdRules::SetUpRecord(std::nullopt, config, facts);
        EXPECT_TRUE(fresh.save);
        EXPECT_EQ(Counts(fresh.info), (std::vector<int>{1, 3}));
        EXPECT_EQ(fresh.info.createVersion, isRegister == 1 ? 123 : 0);
        EXPECT_EQ(fresh.info.loginDay, 1);
        EXPECT_EQ(fresh.info.lastDate, "2024-3-7");
        // A returning user without a record has createVersion 0: the money reset applies.
        EXPECT_EQ(fresh.resetMoney, isRegister == 0);
    }
}

// A reset needs a returning user whose createVersion is neither the running version nor a known
// one. Against version 140, 136 is reset while 120 and 137 are not, so no single threshold could
// replace the rule.
TEST(WdVersionRule, OnlyReturningUsersFromUnknownVersions) {
    struct Case {
        int isRegister, createVersion, versionCode;
        bool reset;
    } cases[] = {
        {0, 0, 140, true},   {0, 0, 0, false},   {0, 137, 140, false}, {0, 120, 140, false},
        {0, 140, 140, false}, {0, 136, 140, true}, {1, 0, 140, false},  {1, 99, 140, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WdRules::NeedsMoneyReset(c.isRegister, c.createVersion, c.versionCode), c.reset)
            << c.isRegister << "/" << c.createVersion << "/" << c.versionCode;
}

TEST(WdRemainingCount, AfterAnAcceptedApplication) {
    struct Case {
        const char* amount;
        int before;
        int after;
    } cases[] = {{"100", 0, -1}, {"100", 2, 1}, {"0.3", 0, 0}, {"0.3", 1, 0}, {"5", -1, 0}, {"200", -1, -2}};
    for (const Case& c : cases) {
        WithDrawInfo info;
        // The 7 and the 9 are guards: the first entry with the amount changes, and neither its
        // neighbour nor a second entry with the same amount may move.
        info.leave_num = {{D("0.01"), 7}, {D(c.amount), c.before}, {D(c.amount), 9}};
        EXPECT_TRUE(WdRules::TakeOne(info, D(c.amount)));
        EXPECT_EQ(Counts(info), (std::vector<int>{7, c.after, 9})) << c.amount << " from " << c.before;
    }
    WithDrawInfo info;
    info.leave_num = {{D("1"), 3}};
    EXPECT_FALSE(WdRules::TakeOne(info, D("2")));
    EXPECT_EQ(Counts(info), (std::vector<int>{3}));
}

TEST(WdRemainingCount, FromHistoryCountsEveryState) {
    const WdConfigInfoBean config = Tiers({{"0.3", 1}, {"1", 3}, {"5", 5}});
    WithDrawInfo info;
    info.leave_num = {{D("0.3"), 1}, {D("1"), 3}, {D("5"), 5}};
    // The last field is the state, and all of 1, 2 and 3 use up a count. Two entries for 1 yuan
    // therefore leave 3 - 2 = 1.
    std::vector<WdLvResponseBen> history = {
        {1, 0, 0, D("0.3"), 2}, {2, 0, 0, D("0.3"), 1}, {3, 0, 0, D("1"), 3}, {4, 0, 0, D("1"), 1}};
    EXPECT_TRUE(WdRules::RecountFromHistory(info, config, history));
    EXPECT_EQ(Counts(info), (std::vector<int>{0, 1, 5}));  // 1 - 2 stays at 0; 5 untouched

    WithDrawInfo untouched;
    untouched.leave_num = {{D("0.3"), 1}, {D("1"), 3}, {D("5"), 5}};
    // False means that no history entry matched a tier; 2 yuan is not one of them.
    EXPECT_FALSE(WdRules::RecountFromHistory(untouched, config, {{1, 0, 0, D("2"), 2}}));
    EXPECT_FALSE(WdRules::RecountFromHistory(untouched, config, {}));

    // A record longer than the tiers keeps its extra entries.
    WithDrawInfo longer;
    longer.leave_num = {{D("0.3"), 1}, {D("1"), 3}, {D("5"), 5}, {D("9"), 2}};
    // The application for 9 must not lower that entry, because the subtraction runs over the
    // configured tiers and 9 is not among them.
    WdRules::RecountFromHistory(longer, config, {{1, 0, 0, D("9"), 2}});
    EXPECT_EQ(Counts(longer), (std::vector<int>{1, 3, 5, 2}));
}

TEST(WdApplicationCheck, BalanceThenOrder) {
    const WdConfigInfoBean config = Tiers({{"0.3", 1}, {"1", 3}, {"5", -1}});
    struct Case {
        const char* balance;
        std::vector<int> leave;
        int s;
        std::optional<std::string> refusal;
    } cases[] = {
        {"0.29", {1, 3, -1}, 0, "余额不足"},
        {"0.30", {1, 3, -1}, 0, std::nullopt},
        {"2", {1, 3, -1}, 1, "请依次提现"},
        {"2", {0, 3, -1}, 1, std::nullopt},
        {"0.5", {1, 3, -1}, 1, "余额不足"},  // the balance is checked first
        {"9", {0, 0, -1}, 2, std::nullopt},
        {"9", {0, -1, -1}, 2, "请依次提现"},  // an unlimited lower tier is never used up
        {"9", {1, 3, -1}, 3, "请选择提现金额"},
        {"9", {1, 3, -1}, -1, "请选择提现金额"},
    };
    // A chosen index outside the tiers, -1 or 3 here, is refused with its own message. A balance
    // equal to the amount is enough, and each lower tier must stand at 0 before a higher one is
    // allowed.
    for (const Case& c : cases) {
        WithDrawInfo info;
        // Amounts are taken from the configuration by position, so a case may not list more counts
        // than there are tiers.
        for (std::size_t i = 0; i < c.leave.size(); ++i) info.leave_num.push_back({config.money_level[i].money, c.leave[i]});
        EXPECT_EQ(WdRules::CheckApplication(D(c.balance), config, info, c.s), c.refusal) << c.balance << " tier " << c.s;
    }
}

TEST(WdTierList, BadgesOrderAndFirstOpen) {
    struct Case {
        int count;
        std::optional<std::string> badge;
    } cases[] = {{1, "剩余1次"}, {3, "剩余3次"}, {-1, "不限次数"}, {0, std::nullopt}, {-2, "剩余-2次"}};
    // Just -1 reads as unlimited and 0 has no badge. Other negative counts are printed as they
    // are; TakeOne can produce -2 for a large amount.
    for (const Case& c : cases) EXPECT_EQ(WdRules::Badge(c.count), c.badge) << c.count;

    std::vector<LeaveCount> leave = {{D("5"), -1}, {D("0.3"), 0}, {D("1"), 3}};
    WdRules::SortLeave(leave);
    EXPECT_EQ(leave[0].money, D("0.3"));
    EXPECT_EQ(leave[2].money, D("5"));
    // The index refers to the sorted list: 0.3 is used up, so the 1 yuan tier at index 1 is the
    // first open one. When nothing is open the answer is -1.
    EXPECT_EQ(WdRules::FirstOpen(leave), 1);
    EXPECT_TRUE(WdRules::AnyUsedUp(leave));
    EXPECT_EQ(WdRules::FirstOpen({{D("1"), 0}}), -1);
    EXPECT_FALSE(WdRules::AnyUsedUp({{D("1"), -1}, {D("2"), 1}}));
}

TEST(WdSameDayNumber, CountsTodaysApplicationsOfTheAmount) {
    // In POSIX notation CST-8 lies eight hours ahead of UTC. Local midnight on 7 March is 16:00
    // UTC on the 6th, so counting by UTC days would give the first entry to the wrong day.
    datatest::ZoneScope zone("CST-8");
    auto at = [](int d, int h) {
        return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                           TimeUtils::LocalTime(2024, 3, d, h).time_since_epoch())
                           .count());
    };
    const std::vector<WdLvResponseBen> history = {
        {1, at(7, 0), 0, D("0.3"), 1},   // today at midnight, local
        {2, at(6, 23), 0, D("0.3"), 2},  // yesterday
        {3, at(7, 12), 0, D("1"), 2},    // today, another amount
    };
    // The result is the number the next application would get: one earlier application of 0.3
    // today makes it 2, and an amount not yet applied for gets 1.
    EXPECT_EQ(WdRules::SameDayNumber(history, D("0.3"), "2024-3-7"), 2);
    EXPECT_EQ(WdRules::SameDayNumber(history, D("1"), "2024-3-7"), 2);
    EXPECT_EQ(WdRules::SameDayNumber(history, D("5"), "2024-3-7"), 1);
    EXPECT_EQ(WdRules::SameDayNumber(history, D("0.3"), "2024-3-6"), 2);
    // An empty date matches no application, which leaves the starting number 1.
    EXPECT_EQ(WdRules::SameDayNumber(history, D("0.3"), ""), 1);
}

}  // namespace
