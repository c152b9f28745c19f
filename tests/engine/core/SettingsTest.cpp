#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/EngineFixture.h"

namespace {
std::string writeFile(const testsupport::TempDir& dir, const std::string& text) {
    std::string path = dir.str() + "/settings.json";
    std::ofstream(path) << text;
    return path;
}
}  // namespace

TEST(SettingsFile, ReadsTypedValuesWithFallbacks) {
    testsupport::TempDir dir;
    engine::Settings s(writeFile(dir, R"({"server.url":"http://127.0.0.1:1","timeout":7,"ratio":0.5,"on":true,"n":"12"})"));
    EXPECT_EQ(s.getString("server.url"), "http://127.0.0.1:1");
    EXPECT_EQ(s.getInt("timeout"), 7);
    EXPECT_EQ(s.getInt("n"), 12);
    EXPECT_DOUBLE_EQ(s.getDouble("ratio"), 0.5);
    EXPECT_TRUE(s.getBool("on"));
    EXPECT_EQ(s.getString("missing", "dflt"), "dflt");
    EXPECT_FALSE(s.has("missing"));
}

TEST(SettingsFile, EnvironmentOverridesTheFile) {
    testsupport::TempDir dir;
    engine::Settings s(writeFile(dir, R"({"ad.unit-id":"file"})"));
    setenv("SHOPLINK_AD_UNIT_ID", "env", 1);
    EXPECT_EQ(s.getString("ad.unit-id"), "env");
    unsetenv("SHOPLINK_AD_UNIT_ID");
    EXPECT_EQ(s.getString("ad.unit-id"), "file");
}

TEST(SettingsFile, MalformedFileIsEmptyAndLogged) {
    testsupport::LogCapture log;
    testsupport::TempDir dir;
    engine::Settings s(writeFile(dir, "{not json"));
    EXPECT_FALSE(s.has("a"));
    EXPECT_TRUE(log.contains("not a JSON object"));
}

TEST(SettingsFile, SaveWritesOwnerOnlyAndRoundTrips) {
    testsupport::TempDir dir;
    std::string path = dir.str() + "/sub/settings.json";
    engine::Settings s(path);
    s.set("key", "secret");
    ASSERT_TRUE(s.save());
    auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_read, std::filesystem::perms::none);
    EXPECT_EQ(engine::Settings(path).getString("key"), "secret");
}
