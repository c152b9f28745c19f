// The one-time ad-value classification and the legacy reward counter.

#include "game/data/RewardNewManager.h"

#include <gtest/gtest.h>

#include "game/data/LocalStore.h"
#include "tests/game/data/StoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using AdValue = datatest::StoreTest;

TEST_F(AdValue, FirstRevenueClassifiesThePlayer) {
    // Events follow a fixed order that is not numeric: 300, 200, 150, 100, 60, 80, 120, 180,
    // leaving out thresholds not reached. Revenue 0.1 gives e = 100, so 100, 60 and 80 are sent.
    // The stored proportion has its own bands: 0.032 still gives 0.68, 0.0321 gives 0.8, 0.1 gives
    // 0.9 and 0.2433 gives 1.
    struct Case {
        double revenue;
        Strings events;  // to both services, in this order
        const char* stored;
        const char* label;
        nlohmann::json userValue;
    } cases[] = {
        {0.1, {"Vantor_ilrd_over100", "Vantor_ilrd_over60", "Vantor_ilrd_over80"}, "0.9", "中高", 0.9},
        {0.096, {"Vantor_ilrd_over60", "Vantor_ilrd_over80"}, "0.8", "中低", 0.8},
        {0.2432,
         {"Vantor_ilrd_over200", "Vantor_ilrd_over150", "Vantor_ilrd_over100", "Vantor_ilrd_over60",
          "Vantor_ilrd_over80", "Vantor_ilrd_over120", "Vantor_ilrd_over180"},
         "0.9", "中高", 0.9},
        {0.2433,
         {"Vantor_ilrd_over200", "Vantor_ilrd_over150", "Vantor_ilrd_over100", "Vantor_ilrd_over60",
          "Vantor_ilrd_over80", "Vantor_ilrd_over120", "Vantor_ilrd_over180"},
         "1", "高", 1},
        {0.3,
         {"Vantor_ilrd_over300", "Vantor_ilrd_over200", "Vantor_ilrd_over150", "Vantor_ilrd_over100",
          "Vantor_ilrd_over60", "Vantor_ilrd_over80", "Vantor_ilrd_over120", "Vantor_ilrd_over180"},
         "1", "高", 1},
        // Exactly at a threshold of e = revenue x 1000 counts; just below does not.
        {0.06, {"Vantor_ilrd_over60"}, "0.8", "中低", 0.8},
        {0.0599999, {}, "0.8", "中低", 0.8},
        {0.12, {"Vantor_ilrd_over100", "Vantor_ilrd_over60", "Vantor_ilrd_over80", "Vantor_ilrd_over120"}, "0.9",
         "中高", 0.9},
        {0.032, {}, "0.68", "低", 0.68},
        {0.0321, {}, "0.8", "中低", 0.8},
        {0, {}, "0.68", "低", 0.68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revenue);
        // The store is emptied first because a stored proportion would block the next
        // classification. The restart then drops the instances, and with them the events recorded
        // for the previous case.
        ASSERT_TRUE(LocalStore::deleteAll());
        restart();
        RewardNewManager::Instance().saveProportion(c.revenue);
        Strings expectedTga = c.events;
        // value_judge goes to analytics alone and comes after the threshold events, which is why
        // it is also the last record checked below.
        expectedTga.push_back("value_judge");
        EXPECT_EQ(afEvents(), c.events);
        EXPECT_EQ(tgaEvents(), expectedTga);
        auto sent = DotManager::Instance().sentEvents();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().properties, (nlohmann::json{{"value_numer", c.label}}));
        EXPECT_EQ(lastUserSet("user_value"), c.userValue);
        EXPECT_EQ(LocalStore::getString(RewardNewManager::kMoneyProportion), c.stored);
        // A new run has to read the proportion back from the store, not from memory.
        restart();
        EXPECT_EQ(RewardNewManager::Instance().getProportion(), *Decimal::parse(c.stored));
    }
}

TEST_F(AdValue, ClassifiesOncePerInstallation) {
    RewardNewManager::Instance().saveProportion(0.1);
    // The restart also empties the DotManager record, so anything the second call sent would show
    // up below. Revenue 0.5 would have stored "1"; the first result "0.9" must stay.
    restart();
    RewardNewManager::Instance().saveProportion(0.5);
    EXPECT_TRUE(DotManager::Instance().sentEvents().empty());
    EXPECT_TRUE(DotManager::Instance().userProperties().empty());
    EXPECT_EQ(LocalStore::getString(RewardNewManager::kMoneyProportion), "0.9");
}

TEST_F(AdValue, UnreadableProportionReadsAsUnclassified) {
    ASSERT_TRUE(LocalStore::setString(RewardNewManager::kMoneyProportion, "high"));
    restart();
    // Minus one is the value for a player not yet classified. Damaged text reads the same way, so
    // the next saveProportion classifies again and overwrites it.
    EXPECT_EQ(RewardNewManager::Instance().getProportion(), -Decimal::fromInt(1));
    EXPECT_TRUE(log_.contains("\"high\" is not a decimal"));
    RewardNewManager::Instance().saveProportion(0.5);
    EXPECT_EQ(LocalStore::getString(RewardNewManager::kMoneyProportion), "1");
}

TEST_F(AdValue, RewardCounterSurvivesARestart) {
    // One addition on each side of the restart: the result is 2 only if the first was stored.
    RewardNewManager::Instance().addRewardNum();
    restart();
    RewardNewManager::Instance().addRewardNum();
    EXPECT_EQ(RewardNewManager::Instance().getRewardNum(), 2);
}

}  // namespace
