// The tables the game ships with: every id a caller can reach exists, the shops are playable
// and every picture and music clip they name is there.
#include <filesystem>
#include <regex>
#include <set>

#include "engine/res/Resources.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/config/SysConfig.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

using engine::LogLevel;

namespace {

// Fixture that reads the real asset tables and starts and ends without loaded ones.
class ShippedTables : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Drops tables that an earlier test may have loaded from its own files, so the first
        // lookup here reads the shipped ones.
        Singletons::resetAll();
        EngineTest::SetUp();
    }
    void TearDown() override {
        // Done before the engine goes down, the same order as in SetUp, and it leaves nothing
        // loaded for the next test.
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // Kinds any level of the shop can put on the board or order.
    static std::set<int> kindsOf(const ShopConfig& shop) {
        // Union over the shop's levels, so a kind that is repeated to raise its odds counts once.
        // A level id without a row is skipped here; the test of the ids reports it.
        std::set<int> kinds;
        for (int id : shop.levelCount)
            if (auto* l = LevelConfig::Get(id)) kinds.insert(l->random.begin(), l->random.end());
        return kinds;
    }
};

}  // namespace

TEST_F(ShippedTables, LoadWithoutComplaint) {
    // These calls also load the three tables, so they must come before the look at the log.
    EXPECT_GE(LevelConfig::Datas().size(), 36u);
    EXPECT_GE(ShopConfig::Datas().size(), 6u);
    EXPECT_GE(SysConfig::Datas().size(), 2u);
    EXPECT_FALSE(LevelConfig::Version().empty());
    // Anything other than plain information fails, so a row that was repaired or skipped during
    // loading shows up here.
    for (auto& r : log_.records()) EXPECT_EQ(r.level, LogLevel::Info) << r.line;
}

TEST_F(ShippedTables, IdsAreUniqueAndEveryLevelOfEveryShopExists) {
    // insert().second is false for a value already in the set, which is how duplicates show.
    // `used` spans all shops, so it also catches a level listed twice in one shop.
    std::set<int> levelIds, shopIds, used;
    // The level ids are collected in full before the shops are walked, so the order of rows does
    // not matter.
    for (auto& l : LevelConfig::Datas()) EXPECT_TRUE(levelIds.insert(l.id).second) << "level " << l.id;
    for (auto& s : ShopConfig::Datas()) {
        SCOPED_TRACE("shop " + std::to_string(s.id));
        EXPECT_TRUE(shopIds.insert(s.id).second);
        EXPECT_GE(s.levelCount.size(), 6u);
        EXPECT_LE(s.levelCount.size(), 12u);
        for (int id : s.levelCount) {
            EXPECT_TRUE(levelIds.count(id)) << "level " << id;
            EXPECT_TRUE(used.insert(id).second) << "level " << id << " belongs to two shops";
        }
    }
    for (int type : {1, 2}) EXPECT_NE(SysConfig::Get(type), nullptr) << "package type " << type;
}

TEST_F(ShippedTables, ShopsHaveANameAColourMusicAndEveryPlayMode) {
    std::set<int> kinds;
    // regex_match needs the whole string to fit: "F6C88A" passes while "#F6C88A" fails, and so
    // does "bgm_9".
    const std::regex hex("[0-9A-Fa-f]{6}"), music("bgm_[1-8]");
    for (auto& s : ShopConfig::Datas()) {
        SCOPED_TRACE("shop " + std::to_string(s.id));
        kinds.insert(s.shoptype);
        EXPECT_FALSE(s.name.empty());
        EXPECT_TRUE(std::regex_match(s.color, hex)) << s.color;
        EXPECT_TRUE(std::regex_match(s.effect, music)) << s.effect;
    }
    // The kinds are gathered over all shops first; a single shop need not offer more than one.
    for (int kind : {2, 3, 4}) EXPECT_TRUE(kinds.count(kind)) << "no shop of kind " << kind;
}

// The level's kinds are compared as a set, so their order and repeats are free: {1, 1, 2, 3, 4}
// would pass, a fifth kind would not.
TEST_F(ShippedTables, TheTutorialLevelComesFirstAndHoldsTheTutorialKinds) {
    const ShopConfig& first = ShopConfig::Datas().front();
    ASSERT_FALSE(first.levelCount.empty());
    EXPECT_EQ(first.levelCount.front(), 1);
    EXPECT_NE(first.shoptype, 2) << "the tutorial teaches the customer queue";
    const LevelConfig* tutorial = LevelConfig::Get(1);
    ASSERT_NE(tutorial, nullptr);
    // The fixed first board uses kinds 1..4 and every tutorial order is 3 of kind 1.
    EXPECT_EQ(std::set<int>(tutorial->random.begin(), tutorial->random.end()), (std::set<int>{1, 2, 3, 4}));
    EXPECT_GE(tutorial->stepNum, 10);
}

TEST_F(ShippedTables, LevelsArePlayableAndGrowHarderInsideEachShop) {
    for (auto& s : ShopConfig::Datas()) {
        // Reset for each shop, so difficulty is compared only inside a shop and a new one may
        // start easier.
        const LevelConfig* prev = nullptr;
        for (int id : s.levelCount) {
            const LevelConfig* l = LevelConfig::Get(id);
            ASSERT_NE(l, nullptr);
            SCOPED_TRACE("shop " + std::to_string(s.id) + " level " + std::to_string(id));
            EXPECT_GT(l->clientNum, 0);
            EXPECT_GT(l->reviveStep, 0);
            ASSERT_FALSE(l->random.empty());
            ASSERT_FALSE(l->taskPro.empty());
            // LevelConfig accepts a reversed range, but the checks below take back() as the
            // largest order, so shipped rows have to be written low to high.
            EXPECT_LE(l->taskPro.front(), l->taskPro.back());
            for (int k : l->random) EXPECT_TRUE(k >= 1 && k <= 8) << k;
            // Even if every move served only one unit of three, the moves must cover the orders.
            int most = l->clientNum * l->taskPro.back();
            // With 4 clients and orders of up to 3 units, most is 12, so the level needs at least
            // 4 moves.
            EXPECT_GE(l->stepNum * 3, most) << "not enough moves";
            // Skips the first level of a shop, which has no predecessor, and the one after the
            // tutorial, whose numbers are no measure for it.
            if (prev && prev->id != 1) {
                EXPECT_GE(l->clientNum, prev->clientNum);
                EXPECT_GE(l->stepNum, prev->stepNum);
                EXPECT_GE(l->taskPro.back(), prev->taskPro.back());
                // Counts distinct kinds, so repeating a kind does not pass for more variety.
                EXPECT_GE(std::set<int>(l->random.begin(), l->random.end()).size(),
                          std::set<int>(prev->random.begin(), prev->random.end()).size());
            }
            prev = l;
        }
        const LevelConfig* firstLevel = LevelConfig::Get(s.levelCount.front());
        const LevelConfig* lastLevel = LevelConfig::Get(s.levelCount.back());
        // Neighbouring levels may have equal client counts, so a flat shop would pass the loop
        // above; this asks for a real rise from first to last.
        EXPECT_GT(lastLevel->clientNum, firstLevel->clientNum) << "shop " << s.id << " does not ramp up";
    }
}

TEST_F(ShippedTables, EveryGoodsPictureAShopUsesExists) {
    auto& res = engine().resources();
    for (auto& s : ShopConfig::Datas()) {
        std::string dir = "Texture/" + std::to_string(s.id) + "/";
        // A united shop has one glow picture for all its goods, the others one per kind: for kind
        // 2 of shop 1 that is Texture/1/2 together with Texture/1/2_guang.
        if (s.isUnite) {
            EXPECT_TRUE(res.exists(dir + "guang")) << dir << "guang";
        }
        for (int kind : kindsOf(s)) {
            EXPECT_TRUE(res.exists(dir + std::to_string(kind))) << dir << kind;
            if (!s.isUnite) {
                EXPECT_TRUE(res.exists(dir + std::to_string(kind) + "_guang")) << dir << kind << "_guang";
            }
        }
    }
}

// Skipped, not failed, when the asset folder has no Sources directory.
TEST_F(ShippedTables, EveryShopMusicExists) {
    if (!std::filesystem::exists(std::filesystem::path(engine().assetDir()) / "Sources"))
        GTEST_SKIP() << "no generated sounds in " << engine().assetDir();
    for (auto& s : ShopConfig::Datas())
        EXPECT_TRUE(engine().resources().exists("Sources/bg_music/" + s.effect)) << "shop " << s.id << ": " << s.effect;
}

TEST_F(ShippedTables, TheShippedSysConfigCarriesNoSecrets) {
    for (auto& row : SysConfig::Datas()) {
        SCOPED_TRACE("row " + std::to_string(row.id));
        EXPECT_FALSE(row.packageName.empty());
        EXPECT_FALSE(row.wd_config.empty());
        EXPECT_FALSE(row.email.empty());
    }
    // Secret members are ignored with a warning when present in the table, so a clean load
    // (LoadWithoutComplaint) proves none is shipped; here the raw file is checked as well.
    auto text = engine().resources().loadText("Config/SysConfig");
    ASSERT_NE(text, nullptr);
    auto doc = nlohmann::json::parse(text->text());
    // value() gives the empty default for an absent member, so absent and empty both pass. A
    // member that is not a string makes it throw, which fails the test too.
    for (auto& row : doc["datas"])
        for (const char* secret : {"debugKey", "releaseKey", "wxAPPSecret", "rvID", "qpID", "bannerID", "ysID", "ctID"})
            EXPECT_EQ(row.value(secret, std::string()), "") << secret;
}
