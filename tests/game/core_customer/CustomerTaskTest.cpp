// Orders drawn for the level in GameMng: kinds from the level's goods, sizes from its ranges
// with both ends included, the tutorial's fixed order, and the level data carried along.
#include "game/core/customer/CustomerTask.h"

#include <algorithm>
#include <set>

#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// Checks how CustomerTask turns the level held in GameMng, the tutorial flag and a customer type
// into an order. Each test sets the flag and the level first, then asks for a task and compares it
// with the configuration row of the same level. Since the singletons carry that state, they are
// reset before and after each test.
class CustomerTaskTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};

TEST_F(CustomerTaskTest, OrdersDrawKindsFromTheLevelAndSizesFromItsRangeBothEndsIncluded) {
    struct Case {
        int shop, level;
        CustomerType type;
    };
    // The first two cases share a level and differ only in type, which shows that the type picks
    // the size range.
    const Case cases[] = {
        {1, 2, CustomerType::Normal},   {1, 2, CustomerType::TheRich}, {1, 5, CustomerType::GaiLiuzi},
        {4, 3, CustomerType::TakeOut},  {5, 7, CustomerType::TheRich},
    };
    DataManager::IsGuideComplete(true);
    for (const auto& k : cases) {
        SCOPED_TRACE("shop " + std::to_string(k.shop) + " level " + std::to_string(k.level) + " type " + std::to_string(int(k.type)));
        GameMng::Instance().gModel = GameModel(k.shop, k.level);
        // Expected values come from the configuration itself, so retuning a level keeps the test
        // valid as long as the range still has two ends.
        const LevelConfig& row = ShopConfig::GetOrFallback(k.shop).LevelAt(k.level);
        const std::vector<int>& range = k.type == CustomerType::TheRich ? row.richPro : row.taskPro;
        ASSERT_EQ(range.size(), 2u) << "the case needs a size range";
        std::set<int> kinds, sizes;
        // Enough draws to make a missed value negligible: with ten equally likely sizes, one given
        // size stays away with a chance of 0.9 to the power 400, about 5e-19.
        for (int i = 0; i < 400; ++i) {
            // The reference points at a record that the next call refills, so its values are
            // copied into the sets within the same pass.
            const CustomerTaskBase& t = CustomerTask::Instance().GetCustomerTask(k.type);
            kinds.insert(t.TaskIndex);
            sizes.insert(t.TaskNumber);
            EXPECT_EQ(t.TaskSprit, "Texture/" + std::to_string(k.shop) + "/" + std::to_string(t.TaskIndex));
        }
        // Building a set drops repeated goods, so only the distinct kinds count.
        EXPECT_EQ(kinds, std::set<int>(row.random.begin(), row.random.end())) << "every goods kind of the level occurs";
        std::set<int> expected;
        // A range of 3 to 5 gives {3, 4, 5}; comparing whole sets also catches a size outside it,
        // such as 2 or 6.
        for (int n = range[0]; n <= range[1]; ++n) expected.insert(n);
        EXPECT_EQ(sizes, expected) << "sizes cover the range with both ends";
    }
}

TEST_F(CustomerTaskTest, ASingleSizeIsTheOrderSizeAndTheTutorialOrdersThreeOfItsKind) {
    DataManager::IsGuideComplete(true);
    GameMng::Instance().gModel = GameModel(1, 1);
    const LevelConfig& row = ShopConfig::GetOrFallback(1).LevelAt(1);
    ASSERT_EQ(row.taskPro.size(), 1u);
    // Repeated so that a size that varied between draws would show up.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(CustomerTask::Instance().GetCustomerTask(CustomerType::Normal).TaskNumber, row.taskPro[0]);

    // From here the tutorial is unfinished, and both types must get the same order, so neither the
    // level's goods nor its size ranges decide it.
    DataManager::IsGuideComplete(false);
    GameMng::Instance().gModel = GameModel(4, 6);
    for (CustomerType type : {CustomerType::Normal, CustomerType::TheRich}) {
        const CustomerTaskBase& t = CustomerTask::Instance().GetCustomerTask(type);
        EXPECT_EQ(t.TaskIndex, GameMng::Instance().taskId);
        EXPECT_EQ(t.TaskNumber, 3);
        EXPECT_EQ(t.TaskSprit, "Texture/4/1");
    }
}

TEST_F(CustomerTaskTest, TheRecordCarriesTheLevelDataAndIsOneSharedObject) {
    DataManager::IsGuideComplete(true);
    GameMng::Instance().gModel = GameModel(2, 3);
    const ShopConfig& shop = ShopConfig::GetOrFallback(2);
    const LevelConfig& row = shop.LevelAt(3);
    CustomerTaskBase& a = CustomerTask::Instance().GetCustomerTask(CustomerType::Normal);
    // Levels count from 1 and the list from 0, so level 3 is entry 2.
    EXPECT_EQ(a.level_id, shop.levelCount[2]);
    EXPECT_EQ(a.LeveComplete, row.clientNum);
    EXPECT_EQ(a.StepNum, row.stepNum);
    EXPECT_EQ(a.reviveStep, row.reviveStep);
    EXPECT_EQ(a.shopid, 2);
    EXPECT_EQ(a.shoplevel, 3);
    // Asks for another type on purpose: even then the address must match, so a caller keeping the
    // first reference sees the second order.
    CustomerTaskBase& b = CustomerTask::Instance().GetCustomerTask(CustomerType::TheRich);
    EXPECT_EQ(&a, &b) << "every call refills the same record";
}

TEST_F(CustomerTaskTest, AnUnknownShopIsLoggedAndTheFirstShopStandsIn) {
    DataManager::IsGuideComplete(true);
    GameMng::Instance().gModel = GameModel(999, 1);
    const CustomerTaskBase& t = CustomerTask::Instance().GetCustomerTask(CustomerType::Normal);
    // The record must name the shop that was really used, not the 999 asked for.
    EXPECT_EQ(t.shopid, ShopConfig::Datas().front().id);
    EXPECT_GT(t.TaskNumber, 0);
    EXPECT_TRUE(log_.contains("999"));
}

}  // namespace
