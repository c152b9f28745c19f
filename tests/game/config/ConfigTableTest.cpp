/*
 * Feeds damaged and oddly written JSON to the config tables and checks what they answer and log.
 * The static calls of LevelConfig, ShopConfig and SysConfig are wrapped in Table records, so one
 * loop can put the same broken files through all three. A round first drops the loaded tables and
 * the log, then swaps the file, and the first question to the table loads it.
 */
#include "game/config/ConfigTable.h"

#include <functional>

#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/config/SysConfig.h"
#include "tests/game/config/TableFixture.h"

using engine::LogLevel;

namespace {

// Holds functions instead of results because asking a table is what loads it, and that must wait
// until the round has put its file in place.
struct Table {
    std::string name;
    std::function<std::size_t()> rows;
    std::function<int()> firstId;
    std::function<bool(int)> has;
};

const Table kTables[] = {
    {"LevelConfig", [] { return LevelConfig::Datas().size(); }, [] { return LevelConfig::Datas().front().id; },
     [](int id) { return LevelConfig::Get(id) != nullptr; }},
    {"ShopConfig", [] { return ShopConfig::Datas().size(); }, [] { return ShopConfig::Datas().front().id; },
     [](int id) { return ShopConfig::Get(id) != nullptr; }},
    {"SysConfig", [] { return SysConfig::Datas().size(); }, [] { return SysConfig::Datas().front().id; },
     [](int id) { return SysConfig::Get(id) != nullptr; }},
};

}  // namespace

// Every broken form of a table resource leaves a one-row table that the game can start with.
TEST_F(TableTest, ABrokenResourceIsLoggedAndLeavesTheBuiltInRow) {
    struct Case {
        const char* what;
        const char* text;  // null: no file at all
    } cases[] = {
        {"missing", nullptr},
        {"not JSON", "{\"version\": \"1\", \"datas\": [ {\"id\": 1,"},
        {"an array at the top", "[{\"id\": 1}]"},
        {"no datas", "{\"version\": \"1\"}"},
        {"datas not an array", "{\"version\": \"1\", \"datas\": {\"id\": 1}}"},
        {"no rows", "{\"version\": \"1\", \"datas\": []}"},
    };
    for (const Table& table : kTables) {
        for (const Case& c : cases) {
            SCOPED_TRACE(table.name + ": " + c.what);
            // A table is read once and then kept, so without this reset the answers would come
            // from the previous round.
            Singletons::resetAll();
            log_.clear();
            // Removing a file that is not there is no error, so the first round needs no check.
            std::filesystem::remove(assets_.path() / "Config" / (table.name + ".json"));
            if (c.text) writeAsset("Config/" + table.name + ".json", c.text);
            EXPECT_EQ(table.rows(), 1u);
            EXPECT_EQ(table.firstId(), 1);
            EXPECT_TRUE(table.has(1));
            EXPECT_TRUE(logged(LogLevel::Error, table.name + ">>>>", "Config/" + table.name));
        }
    }
}

TEST_F(TableTest, RowsThatAreNotObjectsAreSkippedWithAWarning) {
    writeTable("ShopConfig", R"([3, {"id": 4}, "x", {"id": 5}])");
    ASSERT_EQ(ShopConfig::Datas().size(), 2u);
    EXPECT_EQ(ShopConfig::Datas()[0].id, 4);
    EXPECT_EQ(ShopConfig::Datas()[1].id, 5);
    // Row numbers count from 0 over the array as written, skipped entries included: the 3 is row 0
    // and "x" is row 2.
    EXPECT_TRUE(logged(LogLevel::Warning, "ShopConfig>>>>", "row 0"));
    EXPECT_TRUE(logged(LogLevel::Warning, "ShopConfig>>>>", "row 2"));
}

TEST_F(TableTest, WrapperMembersBindIgnoringCaseToo) {
    writeAsset("Config/LevelConfig.json", R"({"Version": "7.1", "DATAS": [{"id": 2}]})");
    EXPECT_EQ(LevelConfig::Version(), "7.1");
    EXPECT_NE(LevelConfig::Get(2), nullptr);
}
