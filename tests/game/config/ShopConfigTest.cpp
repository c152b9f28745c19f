/*
 * Checks the fields of shop rows, the answer for an unknown shop, and the step from a shop's level
 * number to a level row. That step uses both tables: LevelAt picks an id from the shop's
 * levelCount and looks it up among the levels. Numbers it cannot serve lead to the first level of
 * the first shop, with an error logged.
 */
#include "game/config/ShopConfig.h"

#include "game/config/LevelConfig.h"
#include "tests/game/config/TableFixture.h"

using engine::LogLevel;

TEST_F(TableTest, ShopRowsCarryTheirFields) {
    writeTable("ShopConfig", R"([{"id": 3, "name": "老街茶馆", "color": "8FC7B8", "shoptype": 2, "effect": "bgm_3",
                                  "isUnite": true, "levelCount": [17, 18]}])");
    const ShopConfig* shop = ShopConfig::Get(3);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->name, "老街茶馆");
    EXPECT_EQ(shop->color, "8FC7B8");
    EXPECT_EQ(shop->shoptype, 2);
    EXPECT_EQ(shop->effect, "bgm_3");
    EXPECT_TRUE(shop->isUnite);
    EXPECT_EQ(shop->levelCount, (std::vector<int>{17, 18}));
}

TEST_F(TableTest, UnknownShopIsLoggedAndAnsweredWithTheFirstShop) {
    // The first shop is the first row, not the lowest id, so the fallback is "A" with id 4.
    writeTable("ShopConfig", R"([{"id": 4, "name": "A"}, {"id": 1, "name": "B"}])");
    EXPECT_EQ(ShopConfig::Get(77), nullptr);
    EXPECT_EQ(ShopConfig::GetOrFallback(77).name, "A");
    EXPECT_TRUE(logged(LogLevel::Error, "ShopConfig>>>>", "77"));
}

TEST_F(TableTest, LevelNumbersOfAShop) {
    // Level 10 is the first row but not the first level of shop 1, so a fallback to the wrong
    // place would show as 10 instead of 11.
    writeTable("LevelConfig", R"([{"id": 10, "stepNum": 1}, {"id": 11, "stepNum": 2}, {"id": 12, "stepNum": 3}])");
    writeTable("ShopConfig", R"([{"id": 1, "levelCount": [11, 12]}, {"id": 2, "levelCount": [10, 404]}, {"id": 3}])");
    // Loaded first: these sparse rows are repaired, and logged, as they load.
    LevelConfig::Datas();
    struct Case {
        // `level` counts from 1: in shop 1, level 2 is the second entry, id 12, and 0 is already
        // out of range.
        int shop, level, expectedId;
        bool error;
    } cases[] = {
        {1, 1, 11, false},
        {1, 2, 12, false},
        {1, 3, 11, true},   // past the shop's last level
        {1, 0, 11, true},
        {2, 2, 11, true},   // id the level table lacks: the first shop's first level
        {3, 1, 11, true},   // a shop without levels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("shop " + std::to_string(c.shop) + " level " + std::to_string(c.level));
        // Drops the records from loading and from the previous case, so an error found below
        // belongs to this lookup.
        log_.clear();
        EXPECT_EQ(ShopConfig::Get(c.shop)->LevelAt(c.level).id, c.expectedId);
        bool anyError = false;
        for (auto& r : log_.records()) anyError |= r.level == LogLevel::Error;
        EXPECT_EQ(anyError, c.error);
    }
}
