/*
 * Tests how one configuration row is put together from a JSON table and the engine settings, and
 * what a lookup does with an id that has no row. Each test writes its own table into the scratch
 * asset folder before it first asks for a row. Log records are part of the result, since ignored
 * table values must be reported without being quoted.
 */
#include "game/config/SysConfig.h"

#include "tests/game/config/TableFixture.h"

using engine::LogLevel;

TEST_F(TableTest, SecretsComeFromTheSettingsNeverFromTheTable) {
    writeTable("SysConfig", R"([{"id": 1, "packageName": "com.a", "releaseKey": "shipped-key", "wxAPPSecret": "",
                                 "rvID": "shipped-ad", "email": "a@b.c", "releaseID": 5},
                                {"id": 2, "packageName": "com.b"}])");
    auto& s = engine().settings();
    // Setting keys have the form sys.<row id>.<field>, so these values reach row 1 and leave row 2
    // alone.
    s.set("sys.1.releaseKey", "set-key");
    s.set("sys.1.debugKey", "dbg");
    s.set("sys.1.iv", "0123456789abcdef");
    s.set("sys.1.wxAPPSecret", "wx-secret");
    s.set("sys.1.bannerID", "banner-1");
    s.set("sys.1.email", "help@shop.example");
    s.set("sys.1.releaseID", 9);

    const SysConfig* one = SysConfig::Get(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->releaseKey, "set-key");
    EXPECT_EQ(one->debugKey, "dbg");
    EXPECT_EQ(one->iv, "0123456789abcdef");
    EXPECT_EQ(one->wxAPPSecret, "wx-secret");
    EXPECT_EQ(one->bannerID, "banner-1");
    EXPECT_EQ(one->rvID, "") << "an ad id in the table is not used";
    EXPECT_EQ(one->packageName, "com.a");
    EXPECT_EQ(one->email, "help@shop.example") << "a setting overrides a table field";
    EXPECT_EQ(one->releaseID, 9);

    const SysConfig* two = SysConfig::Get(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->releaseKey, "") << "settings of row 1 do not leak into row 2";
    EXPECT_EQ(two->packageName, "com.b");

    EXPECT_TRUE(logged(LogLevel::Warning, "SysConfig>>>>", "releaseKey"));
    EXPECT_TRUE(logged(LogLevel::Warning, "SysConfig>>>>", "rvID"));
    // The warnings may name a field, but no record of any level may contain its value.
    for (auto& r : log_.records()) {
        EXPECT_EQ(r.line.find("shipped-key"), std::string::npos) << r.line;
        EXPECT_EQ(r.line.find("set-key"), std::string::npos) << r.line;
        EXPECT_EQ(r.line.find("wx-secret"), std::string::npos) << r.line;
    }
}

TEST_F(TableTest, UnknownPackageTypeIsLoggedAndAnsweredWithTheFirstRow) {
    // Id 2 stands first on purpose: the fallback goes by table order, not by lowest id.
    writeTable("SysConfig", R"([{"id": 2, "packageName": "com.b"}, {"id": 1, "packageName": "com.a"}])");
    EXPECT_EQ(SysConfig::Get(3), nullptr);
    EXPECT_EQ(SysConfig::GetOrFallback(3).packageName, "com.b");
    EXPECT_TRUE(logged(LogLevel::Error, "SysConfig>>>>", "3"));
}
