/*
 * Checks how level rows are read, repaired, looked up and used for random draws. Tests of loading
 * write a table file and then ask LevelConfig, whose first lookup reads it. Tests of the draws
 * build a row by hand, which bypasses the table and its row check, so the draw functions must cope
 * with empty lists themselves. Draws use fixed seeds where their spread is checked.
 */
#include "game/config/LevelConfig.h"

#include <map>
#include <set>

#include "game/config/ShopConfig.h"
#include "tests/game/config/TableFixture.h"

using engine::LogLevel;

TEST_F(TableTest, MembersBindIgnoringCaseUnknownOnesIgnoredMissingOnesZero) {
    writeTable("LevelConfig", R"([{"ID": 7, "ClientNum": 5, "STEPNUM": 12, "random": [1, 2], "taskpro": [2, 4],
                                   "bonusStars": 3, "richPro": null}])",
               "2.3");
    const LevelConfig* row = LevelConfig::Get(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(LevelConfig::Version(), "2.3");
    EXPECT_EQ(row->clientNum, 5);
    EXPECT_EQ(row->stepNum, 12);
    EXPECT_EQ(row->random, (std::vector<int>{1, 2}));
    EXPECT_EQ(row->taskPro, (std::vector<int>{2, 4}));
    // `reviveStep` is missing from the row and `richPro` is null; both end like an untouched
    // member, without failing the row.
    EXPECT_EQ(row->reviveStep, 0);
    EXPECT_TRUE(row->richPro.empty());
    EXPECT_TRUE(row->takeawayNum.empty());
    EXPECT_FALSE(logged(LogLevel::Warning, "bonusStars"));
}

TEST_F(TableTest, AMemberOfTheWrongKindKeepsZeroAndNamesTheMember) {
    writeTable("LevelConfig", R"([{"id": 1, "stepNum": "ten", "clientNum": 4, "random": [1, "x", 3]}])");
    const LevelConfig& row = LevelConfig::GetOrFallback(1);
    EXPECT_EQ(row.stepNum, LevelConfig::BuiltinRow().stepNum) << "kept zero, then the row check gives it moves";
    EXPECT_EQ(row.clientNum, 4);
    // Only the bad element is dropped; its neighbours stay, in order.
    EXPECT_EQ(row.random, (std::vector<int>{1, 3}));
    EXPECT_TRUE(logged(LogLevel::Warning, "LevelConfig>>>>", "stepNum"));
    EXPECT_TRUE(logged(LogLevel::Warning, "LevelConfig>>>>", "random"));
}

TEST_F(TableTest, DuplicateIdsAnswerTheFirstRowInTableOrder) {
    writeTable("LevelConfig", R"([{"id": 3, "stepNum": 10}, {"id": 4, "stepNum": 20}, {"id": 3, "stepNum": 30}])");
    ASSERT_NE(LevelConfig::Get(3), nullptr);
    // The later row with id 3 stays in the table, as the count of 3 shows, but a lookup by id does
    // not reach it.
    EXPECT_EQ(LevelConfig::Get(3)->stepNum, 10);
    EXPECT_EQ(LevelConfig::Datas().size(), 3u);
}

TEST_F(TableTest, LoadsOnceOnFirstLookupAndInitReplacesIt) {
    writeTable("LevelConfig", R"([{"id": 1, "stepNum": 10}])");
    EXPECT_EQ(LevelConfig::Get(1)->stepNum, 10);
    // Replaces the file after the table was loaded, so the old 10 below shows that the lookup did
    // not go back to disk.
    writeTable("LevelConfig", R"([{"id": 1, "stepNum": 99}])");
    EXPECT_EQ(LevelConfig::Get(1)->stepNum, 10) << "the table is read once, not on every lookup";
    LevelConfig::Init();
    EXPECT_EQ(LevelConfig::Get(1)->stepNum, 99);
}

TEST_F(TableTest, UnknownLevelIsLoggedAndAnsweredWithTheFirstLevelOfTheFirstShop) {
    // The first row is not the first shop's first level, so a lazy "first row" answer shows.
    writeTable("LevelConfig", R"([{"id": 6, "stepNum": 60}, {"id": 5, "stepNum": 50}])");
    // Shop 2 is first in the table although shop 1 has the lower id. The fallback therefore goes
    // to shop 2 and its first level, 5, while level 6 would mean that the first level row or the
    // lowest shop id was taken.
    writeTable("ShopConfig", R"([{"id": 2, "levelCount": [5, 6]}, {"id": 1, "levelCount": [6]}])");
    EXPECT_EQ(LevelConfig::Get(99), nullptr);
    EXPECT_FALSE(logged(LogLevel::Error, "99")) << "Get answers 'no row' quietly; callers that check decide";
    const LevelConfig& row = LevelConfig::GetOrFallback(99);
    EXPECT_EQ(row.id, 5);
    EXPECT_TRUE(logged(LogLevel::Error, "LevelConfig>>>>", "99"));
}

TEST_F(TableTest, OrderSizesStayInsideTaskPro) {
    struct Case {
        std::vector<int> taskPro;
        // Both ends of the range belong to it: {2, 4} gives 2, 3 and 4.
        std::set<int> expected;
    } cases[] = {
        {{3}, {3}},
        {{2, 4}, {2, 3, 4}},
        {{5, 5}, {5}},
        {{4, 2}, {2, 3, 4}},  // reversed: the same range
        {{}, {1}},  // logged, and still a usable size
    };
    engine().random().seed(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.taskPro));
        LevelConfig row;
        row.taskPro = c.taskPro;
        std::set<int> seen;
        // With at most three sizes to hit, 300 draws leave practically no chance of missing one.
        // Comparing whole sets then catches a size outside the range as well as one that is never
        // drawn.
        for (int i = 0; i < 300; ++i) seen.insert(row.RandomOrderSize(engine().random()));
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(TableTest, ARepeatedKindInRandomIsDrawnTwiceAsOften) {
    LevelConfig row;
    row.random = {1, 1, 2};
    engine().random().seed(20240611);
    std::map<int, int> counts;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) ++counts[row.RandomKind(engine().random())];
    // Checked before counts[1] and counts[2] are read, since operator[] would add a missing kind
    // with a count of 0.
    ASSERT_EQ(counts.size(), 2u);
    double ratio = double(counts[1]) / counts[2];
    // About 20000 draws of kind 1 against 10000 of kind 2. Chance moves the ratio by roughly
    // 0.025, so 0.1 leaves about four times that.
    EXPECT_NEAR(ratio, 2.0, 0.1);
}

TEST_F(TableTest, BadRowsAreLoggedWithTheirIdAndTakeSafeValues) {
    // Each row breaks one thing a level cannot end without; the other fields stay as written.
    struct Case {
        // One table row. `field` is the member the error must name, and a missing member counts
        // like a zero: row 13 has no clientNum and is treated as row 11 is.
        const char* row;
        const char* field;
        int id;
    } cases[] = {
        {R"({"id": 11, "clientNum": 0, "stepNum": 9, "random": [1, 2], "taskPro": [2, 3]})", "clientNum", 11},
        {R"({"id": 12, "clientNum": -4, "stepNum": 9, "random": [1, 2], "taskPro": [2, 3]})", "clientNum", 12},
        {R"({"id": 13, "stepNum": 9, "random": [1, 2], "taskPro": [2, 3]})", "clientNum", 13},
        {R"({"id": 14, "clientNum": 4, "random": [1, 2], "taskPro": [2, 3]})", "stepNum", 14},
        {R"({"id": 15, "clientNum": 4, "stepNum": 9, "taskPro": [2, 3]})", "random", 15},
        {R"({"id": 16, "clientNum": 4, "stepNum": 9, "random": [1, 0], "taskPro": [2, 3]})", "random", 16},
        {R"({"id": 17, "clientNum": 4, "stepNum": 9, "random": [1, 2]})", "taskPro", 17},
        {R"({"id": 18, "clientNum": 4, "stepNum": 9, "random": [1, 2], "taskPro": [0, 3]})", "taskPro", 18},
        {R"({"id": 19, "clientNum": 4, "stepNum": 9, "reviveStep": -2, "random": [1, 2], "taskPro": [2]})", "reviveStep", 19},
    };
    // The source of the replacement values, so the test does not repeat their numbers.
    const LevelConfig safe = LevelConfig::BuiltinRow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Drops the previous case's table, which would otherwise answer without reading the new
        // file.
        Singletons::resetAll();
        log_.clear();
        writeTable("LevelConfig", std::string("[") + c.row + "]");
        const LevelConfig* row = LevelConfig::Get(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(logged(LogLevel::Error, "level " + std::to_string(c.id), c.field));
        EXPECT_GT(row->clientNum, 0);
        EXPECT_GT(row->stepNum, 0);
        EXPECT_GE(row->reviveStep, 0);
        ASSERT_FALSE(row->random.empty());
        for (int kind : row->random) EXPECT_GT(kind, 0);
        ASSERT_FALSE(row->taskPro.empty());
        for (int size : row->taskPro) EXPECT_GT(size, 0);
        const std::string field = c.field;
        // All rows that break another field write 4 clients, so one line covers both the replaced
        // and the kept value.
        EXPECT_EQ(row->clientNum, field == "clientNum" ? safe.clientNum : 4) << "a good field stays as written";
        // The list is replaced as a whole: {0, 3} becomes the built-in range and is not cut down
        // to {3}.
        if (field == "taskPro") {
            EXPECT_EQ(row->taskPro, safe.taskPro);
        }
    }
    // A good row is not touched and not logged; a reversed range is a range, not a bad row.
    Singletons::resetAll();
    log_.clear();
    writeTable("LevelConfig", R"([{"id": 20, "clientNum": 2, "stepNum": 7, "random": [3], "taskPro": [4, 2]}])");
    ASSERT_NE(LevelConfig::Get(20), nullptr);
    // The row keeps the order as written; it is the draw that treats {4, 2} as 2 to 4.
    EXPECT_EQ(LevelConfig::Get(20)->taskPro, (std::vector<int>{4, 2}));
    EXPECT_FALSE(logged(LogLevel::Error, "level 20"));
}

TEST_F(TableTest, EmptyRandomGivesKindOneAndNamesTheLevel) {
    LevelConfig row;
    // Set only so that the warning has a level number to name; `random` is left empty.
    row.id = 42;
    EXPECT_EQ(row.RandomKind(engine().random()), 1);
    EXPECT_TRUE(logged(LogLevel::Warning, "LevelConfig>>>>", "42"));
}
