// Level flow without play: choosing and validating the level, the shop order, what a level
// start records and announces, the level money and the new user's start reward.

#include <optional>

#include "game/config/ShopConfig.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/LocalStore.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/net/CommConfigBean.h"
#include "game/net/CommHttpDataManager.h"
#include "tests/game/core_level/LevelFixture.h"

namespace leveltest {
namespace {

// Saves a configuration in which only the shop order is set. The other members go back to their
// defaults, so anything a test stored before is replaced.
void StoreShopOrder(std::vector<int> order) {
    CommConfigBean bean;
    bean.shop_config = std::move(order);
    CommHttpDataManager::Instance().saveCommConfig(bean);
}

// Levels are numbered from 1, so the size of the level list is also the last valid level. The shop
// must exist in the table, because the result of Get is used unchecked.
int LastLevelOf(int shop) { return int(ShopConfig::Get(shop)->levelCount.size()); }

using FlowTest = LevelTest;

TEST_F(FlowTest, CheckModelKeepsPlayableLevelsAndMovesTheOthersOn) {
    // The order differs from the numeric one, so a "next shop" worked out as id + 1 would fail:
    // after shop 3 comes 1, and after 2 the list wraps to 3.
    const std::vector<int> order = {3, 1, 2};
    struct Case {
        const char* what;
        std::optional<GameModel> in;
        GameModel want;
    };
    // An unusable shop leads to the first listed shop at level 1. A level past the end moves on to
    // the next shop, however far past it is, while level 0 stays in its shop and becomes level 1.
    const Case cases[] = {
        {"no model", std::nullopt, {3, 1}},
        {"playable", GameModel{1, 2}, {1, 2}},
        {"shop's last level", GameModel{1, LastLevelOf(1)}, {1, LastLevelOf(1)}},
        {"past the end goes to the next listed shop", GameModel{3, LastLevelOf(3) + 1}, {1, 1}},
        {"past the end of the last listed shop wraps", GameModel{2, LastLevelOf(2) + 1}, {3, 1}},
        {"far past the end", GameModel{1, 999}, {2, 1}},
        {"shop not listed", GameModel{4, 2}, {3, 1}},
        {"unknown shop", GameModel{99, 1}, {3, 1}},
        {"level 0", GameModel{1, 0}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(GameMng::CheckModel(c.in, order), c.want) << c.what;

    // The log is emptied first so that the message can only come from this call. With no order to
    // check against, the model is returned unchanged and an error is logged.
    log_.clear();
    EXPECT_EQ(GameMng::CheckModel(GameModel{2, 5}, {}), (GameModel{2, 5}));
    EXPECT_TRUE(log_.contains("CheckModel==error"));
}

TEST_F(FlowTest, ShopOrderComesFromTheServerConfigurationElseTheShippedOne) {
    std::vector<int> every;
    for (const ShopConfig& s : ShopConfig::Datas()) every.push_back(s.id);
    EXPECT_EQ(GameMng::ShopOrder(), every) << "the shipped configuration lists every shop";

    StoreShopOrder({5, 2});
    EXPECT_EQ(GameMng::ShopOrder(), (std::vector<int>{5, 2}));

    log_.clear();
    // An id the shop table lacks is dropped and logged, and the rest keep their order: {2, 77, 1}
    // becomes {2, 1}.
    StoreShopOrder({2, 77, 1});
    EXPECT_EQ(GameMng::ShopOrder(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(log_.contains("77"));

    StoreShopOrder({77});
    EXPECT_EQ(GameMng::ShopOrder(), every) << "nothing playable listed: every shop of the table";
}

TEST_F(FlowTest, ShippedConfigurationHasTheRecordDefaults) {
    CommConfigBean shipped = shippedCommConfig();
    ASSERT_TRUE(shipped.shop_config.has_value());
    // Comparing the JSON covers all serialised members at once. The shop order is copied into the
    // default record because it is the one member expected to differ.
    EXPECT_EQ(protocol::toJson(shipped), [] {
        CommConfigBean defaults;
        defaults.shop_config = shippedCommConfig().shop_config;
        return protocol::toJson(defaults);
    }());

    // Members missing from a received configuration keep their defaults; given ones stand.
    auto bean = protocol::parse<CommConfigBean>(R"({"rv_amount_limit":0,"shop_config":[2,1],"share_bySon_coin":[{"share_sonVidio_timeFloor":3,"share_bySon_coinOnce":40}]})");
    ASSERT_TRUE(bean);
    // A received 0 is a real value and must not be taken for a missing member, which would fall
    // back to the default.
    EXPECT_EQ(bean->rv_amount_limit, 0);
    EXPECT_EQ(bean->tip_rv_number, 5);
    EXPECT_EQ(bean->af_minute, -1);
    EXPECT_FALSE(bean->channels.has_value());
    ASSERT_TRUE(bean->share_bySon_coin);
    EXPECT_EQ((*bean->share_bySon_coin)[0].share_bySon_coinOnce, 40);
    // Writing the record out and reading it again must lose nothing, including the nested list and
    // the members that were absent.
    auto again = protocol::parse<CommConfigBean>(protocol::toText(*bean));
    ASSERT_TRUE(again);
    EXPECT_EQ(protocol::toJson(*again), protocol::toJson(*bean));
}

// Keeps the shop id and name of each announcement in the order heard, so a test can check both the
// content and the number of messages.
struct ShopChangeListener : IMsgReceiver {
    std::vector<std::pair<int, std::string>> heard;
};

TEST_F(FlowTest, EnterGameRecordsAndAnnouncesTheLevel) {
    Build();
    ShopChangeListener listener;
    // Registered after Build and before Enter, so the single message expected below belongs to
    // this level start.
    MsgDispatcher::RegisterMsg(&listener, msg::EventShopChange, {&listener, [&](const ParamList& p) {
        listener.heard.emplace_back(p.get<int>(msg::shop_change::ShopId, 0), p.get<std::string>(msg::shop_change::ShopName, ""));
    }});
    Enter(2, 3);
    EXPECT_EQ(gm().gModel, (GameModel{2, 3}));
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    EXPECT_EQ(info.shopId, 2);
    EXPECT_EQ(info.levelId, 3);
    // Level 3 is entry 2 of the list, since levels count from 1 and the vector from 0.
    EXPECT_EQ(DataManager::getLevelNum(), ShopConfig::Get(2)->levelCount[2]);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, 2);
    EXPECT_EQ(listener.heard[0].second, ShopConfig::Get(2)->name);
    EXPECT_EQ(board().levelCon.id, ShopConfig::Get(2)->levelCount[2]) << "the board was built for the level";
    // The listener is a local object, so it is taken off the dispatcher before it goes out of
    // scope; a later message would otherwise reach a dead object.
    MsgDispatcher::CancelLogicMsg(&listener, msg::EventShopChange, true);
}

TEST_F(FlowTest, EnterGameWithoutModelResumesTheSavedPosition) {
    Build();
    struct Case {
        const char* what;
        std::vector<int> order;
        int savedShop, savedLevel;
        GameModel want;
    };
    // A saved position passes through the same correction as a given one. In the third case shop 1
    // has run out of levels, so shop 2 starts; a fresh record with shop 0 begins at the first
    // listed shop.
    const Case cases[] = {
        {"saved shop listed", {1, 2, 3}, 2, 4, {2, 4}},
        {"saved shop dropped from the list", {3, 1}, 2, 4, {3, 1}},
        {"saved level past the shop's end", {1, 2}, 1, LastLevelOf(1) + 1, {2, 1}},
        {"fresh record", {4, 1}, 0, 0, {4, 1}},
    };
    for (const Case& c : cases) {
        StoreShopOrder(c.order);
        UserNetInfo info = UserNetData::Instance().getUserNetInfo();
        info.shopId = c.savedShop;
        info.levelId = c.savedLevel;
        UserNetData::Instance().saveUserInfo(info);
        gm().EnterGame();
        engine().stepFrames(1);
        EXPECT_EQ(gm().gModel, c.want) << c.what;
        // The corrected position is also written back to the user's record, so the next start no
        // longer sees the unusable one.
        EXPECT_EQ(UserNetData::Instance().getUserNetInfo().shopId, c.want.shopId) << c.what;
    }
}

TEST_F(FlowTest, NextLevelCountsThePassAndCrossesShops) {
    Build();
    const std::vector<int> order = GameMng::ShopOrder();
    Enter(order.front(), 1);
    // The count is compared with its value at the start, so the test does not depend on what Build
    // and Enter recorded.
    const int passes = DataManager::PassCount();
    gm().NextLevel();
    EXPECT_EQ(gm().gModel, (GameModel{order.front(), 2}));
    EXPECT_EQ(DataManager::PassCount(), passes + 1);

    // The last level of the last shop is the one place where both the level and the shop list run
    // out together.
    Enter(order.back(), LastLevelOf(order.back()));
    gm().NextLevel();
    EXPECT_EQ(gm().gModel, (GameModel{order.front(), 1})) << "after the last shop the first follows";
    EXPECT_EQ(DataManager::PassCount(), passes + 2);
}

TEST_F(FlowTest, LevelMoneyIsKeptWithTwoDecimalsAndResetAtLevelStart) {
    GameDataManager& money = GameDataManager::Instance();
    EXPECT_EQ(money.getCurrentLevelMoney(), "0.00");
    money.addMoney(*Decimal::parse("0.3"));
    money.addMoney(*Decimal::parse("1.255"));
    // 0.3 + 1.255 = 1.555, which rounds up to 1.56 at two decimals.
    EXPECT_EQ(money.getCurrentLevelMoney(), "1.56");
    // Stored text that is not a number counts as nothing, so the next amount starts a new sum and
    // the result is 2.00.
    LocalStore::setString(GameDataManager::kKey, "junk");
    money.addMoney(*Decimal::parse("2"));
    EXPECT_EQ(money.getCurrentLevelMoney(), "2.00");

    Build();
    Enter(1, 1);
    // A level start stores a bare "0", unlike the "0.00" read from an empty store, so the text
    // tells that the reset really ran.
    EXPECT_EQ(money.getCurrentLevelMoney(), "0");
}

// Runs level tests as if the start-up login had worked.
class OnlineFlowTest : public LevelTest {
protected:
    void SetUp() override {
        // Calls the engine fixture directly and passes over LevelTest::SetUp, because that one
        // switches the game to offline.
        testsupport::EngineTest::SetUp();
        Singletons::resetAll();  // online: the start-up login did not fail
    }
};

TEST_F(FlowTest, OfflineNewUserGetsNoStartRewardAndStaysNew) {
    Build();
    int asked = 0;
    gm().newUserReward = [&] { ++asked; };
    Enter(1, 1);
    EXPECT_EQ(asked, 0);
    // The flag has to survive an offline start, or the user would lose the reward before it could
    // be offered online.
    EXPECT_TRUE(UserNetData::Instance().getUserNetInfo().isNewUser);
}

TEST_F(OnlineFlowTest, OnlineNewUserIsOfferedTheStartRewardAtEachStartUntilPaid) {
    Build();
    int asked = 0;
    gm().newUserReward = [&] { ++asked; };
    Enter(1, 1);
    EXPECT_EQ(asked, 1);
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    // Clearing the flag by hand plays the part of a paid reward. The restart then leaves the
    // counter at 1, where a second offer would make it 2.
    info.isNewUser = false;
    UserNetData::Instance().saveUserInfo(info);
    gm().ReStartGame();
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace leveltest
