// Coins to yuan, and the piggy-bank credit of each paid reward: the percentage switch at the
// eighth credit, the revenue sum with its milestones, the day counters and the record save.

#include "game/cashout/WithDrawManager.h"

#include <gtest/gtest.h>

#include "game/cashout/WdData.h"
#include "game/data/LocalStore.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "tests/game/data/StoreFixture.h"

namespace {

TEST(CoinToMoney, WholeCentsCutTowardZero) {
    struct Case {
        int64_t coin;
        const char* yuan;
    } cases[] = {{12345, "1.23"}, {9999, "0.99"},     {264, "0.02"},    {-12345, "-1.23"}, {0, "0.00"},
                 {99, "0.00"},    {10000, "1.00"},    {-99, "0.00"},    {2147483647, "214748.36"}};
    for (const Case& c : cases) {
        EXPECT_EQ(WithDrawManager::coinToMoney(c.coin).format(2), c.yuan) << c.coin;
        // Compares the value as well as the text: 1.2345 merely shown with two places would not
        // equal 1.23.
        EXPECT_EQ(WithDrawManager::coinToMoney(c.coin), *Decimal::parse(c.yuan)) << c.coin;
    }
}

// The reverse direction cuts to whole coins: 0.12345 yuan is 1234.5 coins and gives 1234, and
// -0.00019 is -1.9 coins and gives -1.
TEST(MoneyToCoin, WholeCoinsCutTowardZero) {
    struct Case {
        const char* yuan;
        int64_t coin;
    } cases[] = {{"0.12345", 1234}, {"1.23", 12300}, {"0.29", 2900}, {"-0.00019", -1}, {"0", 0}};
    for (const Case& c : cases) EXPECT_EQ(WithDrawManager::moneyToCoin(*Decimal::parse(c.yuan)), c.coin) << c.yuan;
}

struct RefreshCounter : IMsgReceiver {
    void On(const ParamList&) { ++count; }
    int count = 0;
};

class PiggyBank : public datatest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // With a reward value of 3500, a credit is worth 1750 coins at 50 percent and 1050 at 30
        // percent.
        loadRecord(config(50, 30), record(3500));
    }

    static WdConfigInfoBean config(int start, int end) {
        WdConfigInfoBean bean;
        bean.start_transform_percent = start;
        bean.end_transform_percent = end;
        bean.money_level = {{*Decimal::parse("0.3"), 1}, {Decimal::fromInt(1), 3}};
        return bean;
    }
    static WithDrawInfo record(int rewardValue) {
        WithDrawInfo info;
        info.reward_value = rewardValue;
        // Same spelling as spKey in loadRecord, without leading zeros; the two are kept equal so
        // that record and run share one day.
        info.lastDate = "2024-3-7";
        return info;
    }

    // What the start-up chain does: the server day, the configuration, the record from the server.
    void loadRecord(WdConfigInfoBean bean, const WithDrawInfo& info) {
        WithDrawManager::Instance().spKey = "2024-3-7";
        // The bean is this function's own copy, so any record it arrived with is replaced by the
        // one passed in.
        bean.info = info;
        WdData::Instance().wdConfigInfoBean = bean;
        // Registered on each load, because a restart drops the single instances and the new run
        // needs its own registration.
        MsgDispatcher::RegisterMsg(&refreshes, msg::EventRefreshLevePro, {&refreshes, &RefreshCounter::On});
    }

    // A new run that gets back from the server the record this run saved last.
    void restartWithSavedRecord() {
        // This refers to a list inside an instance that restart() destroys. The record is parsed
        // and the configuration copied before the restart, and the list is not touched after it.
        const auto& saved = WithDrawManager::Instance().savedUserData();
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.back().key, "with_draw_info_new_every");
        auto info = protocol::parse<WithDrawInfo>(saved.back().value);
        ASSERT_TRUE(info);
        WdConfigInfoBean bean = *WdData::Instance().wdConfigInfoBean;
        restart();
        // The counter belongs to the fixture and outlives the restart, so it is set back to count
        // the new run alone.
        refreshes.count = 0;
        loadRecord(bean, *info);
    }

    // Dereferences the loaded record, so it may be called only after loadRecord in the current
    // run.
    WithDrawInfo& info() { return *WdData::Instance().info(); }

    RefreshCounter refreshes;
};

TEST_F(PiggyBank, PercentageSwitchesAtTheEighthCredit) {
    // Credits one to seven use the start percentage, 3500 x 50% = 1750; from the eighth on the end
    // percentage applies, 3500 x 30% = 1050. After ten credits the total is 7 x 1750 + 3 x 1050 =
    // 15400.
    struct Credit {
        int n;
        int added;
    } credits[] = {{1, 1750}, {2, 1750}, {3, 1750}, {4, 1750}, {5, 1750},
                   {6, 1750}, {7, 1750}, {8, 1050}, {9, 1050}, {10, 1050}};
    int total = 0;
    for (const Credit& c : credits) {
        SCOPED_TRACE(c.n);
        // Restarting after four credits shows that the switch follows the saved reward_count: a
        // count that began again at zero would not reach eight within this loop.
        if (c.n == 5) restartWithSavedRecord();  // the record and day counters outlive the run
        WithDrawManager::Instance().ecpmToCoin(0.01);
        total += c.added;
        EXPECT_EQ(info().reward_count, c.n);
        EXPECT_EQ(info().today_reward_value, total);
        EXPECT_EQ(WithDrawManager::Instance().getDayRewardNum(), c.n);
    }
    EXPECT_EQ(refreshes.count, 6);  // credits 5 to 10 in this run
    // The day counters are stored as JSON under the day key itself, with the ten credits of both
    // runs added up.
    EXPECT_EQ(LocalStore::getString("2024-3-7"), R"({"adCount":10,"wdNum":0})");
}

TEST_F(PiggyBank, FractionsOfACoinAreDropped) {
    // 33 x 50% is 16.5 and credits 16; 1 x 99% is 0.99 and credits nothing. 33554431 is 2^25 - 1,
    // which a float would round up to 33554432.
    struct Case {
        int rewardValue, percent, added;
    } cases[] = {{33, 50, 16}, {1, 99, 0}, {199, 50, 99}, {100, 0, 0},
                 // Past 2^24 single precision would round before the cut; the coins stay exact.
                 {33554431, 100, 33554431}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewardValue);
        restart();
        // Equal start and end percentages make the result independent of how many credits came
        // before.
        loadRecord(config(c.percent, c.percent), record(c.rewardValue));
        WithDrawManager::Instance().ecpmToCoin(0);
        EXPECT_EQ(info().today_reward_value, c.added);
    }
}

TEST_F(PiggyBank, RevenueSumAndItsMilestones) {
    std::vector<nlohmann::json> milestones;
    // A milestone is sent on credits 6, 11, 16 and 21, one after the number in its name: ecpm_5
    // carries the sum of six credits, 6 x 0.01 = 0.06. Credit 22 adds to the sum but sends
    // nothing.
    for (int n = 1; n <= 22; ++n) {
        WithDrawManager::Instance().ecpmToCoin(0.01);
        for (const auto& e : DotManager::Instance().sentEvents()) {
            EXPECT_EQ(e.name, "totalEcpm");
            EXPECT_EQ(e.service, DotManager::Service::Analytics);
            milestones.push_back(e.properties);
        }
        // Emptied after each credit, otherwise the next pass would collect the same events again.
        DotManager::Instance().clearRecord();
    }
    // Exact decimal sums: 0.06, not 0.060000000000000005.
    EXPECT_EQ(milestones, (std::vector<nlohmann::json>{
                              {{"ecpm_5", 0.06}}, {{"ecpm_10", 0.11}}, {{"ecpm_15", 0.16}}, {{"ecpm_20", 0.21}}}));
    EXPECT_EQ(info().totalEcpm, *Decimal::parse("0.22"));
    restartWithSavedRecord();
    EXPECT_EQ(info().totalEcpm, *Decimal::parse("0.22"));
}

TEST_F(PiggyBank, UnpaidRewardIsCountedAndCreditedWithoutRevenue) {
    // Five credits of 0.02 make 0.1. The sixth would be the first milestone, but with zero revenue
    // it sends no event, although it still raises the count and credits 1750 coins.
    for (int n = 1; n <= 6; ++n) WithDrawManager::Instance().ecpmToCoin(n == 6 ? 0 : 0.02);
    EXPECT_EQ(info().reward_count, 6);
    EXPECT_EQ(info().totalEcpm, *Decimal::parse("0.1"));
    EXPECT_EQ(info().today_reward_value, 6 * 1750);
    EXPECT_TRUE(DotManager::Instance().sentEvents().empty());  // the sixth paid nothing
}

TEST_F(PiggyBank, NothingIsCreditedBeforeTheRecordIsLoaded) {
    // Drops the record that SetUp loaded, and loadRecord is deliberately not called again. The
    // credit is then refused as a whole: nothing is saved, the day counter stays at zero and a
    // message is logged.
    restart();
    WithDrawManager::Instance().ecpmToCoin(0.05);
    EXPECT_TRUE(WithDrawManager::Instance().savedUserData().empty());
    EXPECT_TRUE(log_.contains("before the withdrawal record is loaded"));
    EXPECT_EQ(WithDrawManager::Instance().getDayRewardNum(), 0);
}

TEST_F(PiggyBank, DayCountersReadZerosFromNothingOrDamage) {
    // Valid only until the restart below; after it the instance is fetched anew.
    WithDrawManager& wd = WithDrawManager::Instance();
    EXPECT_EQ(wd.getSpModel("2024-3-6"), SpModel{});
    EXPECT_TRUE(log_.contains("getSpModel>>>>0"));
    // Damages another day's entry. The additions that follow go to "2024-3-7", the spKey set by
    // SetUp, and so start from nothing.
    ASSERT_TRUE(LocalStore::setString("2024-3-6", "{\"adCount\":"));
    EXPECT_EQ(wd.getSpModel("2024-3-6"), SpModel{});
    EXPECT_TRUE(log_.contains("day counters under '2024-3-6' are unreadable"));
    wd.addWdNum();
    wd.addRewardNum();
    wd.addRewardNum();
    restart();
    // The new instance has to be given the day key again before it can find the stored counters.
    WithDrawManager::Instance().spKey = "2024-3-7";
    EXPECT_EQ(WithDrawManager::Instance().getDayWdNum(), 1);
    EXPECT_EQ(WithDrawManager::Instance().getDayRewardNum(), 2);
}

TEST(WithDrawRecords, JsonRoundTripKeepsEveryField) {
    WdConfigInfoBean bean;
    bean.money_level = {{*Decimal::parse("0.3"), 1}, {Decimal::fromInt(100), -1}};
    bean.first_start_profit_percent = 1;
    bean.first_end_profit_percent = 2;
    bean.other_start_profit_percent = 3;
    bean.other_end_profit_percent = 4;
    bean.start_transform_percent = 50;
    bean.end_transform_percent = 30;
    bean.first_money = {1, 2};
    bean.list_rate = {7};
    WithDrawInfo info;
    info.today_reward_value = 10;
    info.yesterday_reward_value = 20;
    info.reward_value = 30;
    info.reward_count = 4;
    info.leave_num = {{*Decimal::parse("0.3"), 0}, {Decimal::fromInt(1), 2}};
    info.loadDay = 5;
    // More digits than a money amount needs, so a cut or rounding on the way through JSON would
    // show in the comparison.
    info.totalEcpm = *Decimal::parse("1.23456789");
    info.createVersion = 137;
    info.lastDate = "2024-3-7";
    info.wdIndex = 1;
    info.loginDay = 6;
    bean.info = info;

    auto back = protocol::parse<WdConfigInfoBean>(protocol::toText(bean));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bean);
    // The first key shows that members are written in a set order; sorted by name, createVersion
    // would come first.
    EXPECT_EQ(protocol::toJson(info).begin().key(), "today_reward_value");

    // The server's own text: members it leaves out keep their defaults, unknown ones are ignored.
    auto fromServer = protocol::parse<WdConfigInfoBean>(
        R"({"money_level":[{"money":0.3,"count":1}],"start_transform_percent":50,"extra":true})");
    ASSERT_TRUE(fromServer);
    EXPECT_EQ(fromServer->money_level, (std::vector<WdMoneyLevel>{{*Decimal::parse("0.3"), 1}}));
    // A missing info stays empty instead of becoming a default record, so callers can tell that no
    // record came. An empty object, by contrast, does parse to a record with defaults.
    EXPECT_FALSE(fromServer->info);
    EXPECT_EQ(protocol::parse<WithDrawInfo>("{}")->lastDate, "");
}

}  // namespace
