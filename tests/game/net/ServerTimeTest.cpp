// Server time and day key through both clients, the date rules, and the update download.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "game/cashout/WithDrawManager.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/HttpManager.h"
#include "game/net/WebUtils.h"
#include "tests/game/net/NetFixture.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Sets the process time zone for one scope (POSIX rules, no zone files needed).
class ZoneScope {
public:
    // Puts tz into the environment and has the C library reread it. Without tzset, later
    // local-time conversions could go on using the former zone.
    explicit ZoneScope(const char* tz) {
        // Copied into a string, because the pointer from getenv can become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // With nothing saved the variable is removed instead of being set to an empty text, which is
    // not the same as having no zone set. tzset has to follow either change.
    ~ZoneScope() {
        if (old_.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

private:
    std::string old_;
};

class ServerTime : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        server().answer("/en/get/servertime", 0, {{"servertime", 1709769600}});  // 2024-03-07 00:00 UTC
    }
    void initWithdrawals(std::function<void()> done) {
        WithDrawManager::Instance().init(server().url(), "42", "101", "com.shoplink.game", nettest::kKey, "shoplink_wd_1",
                                         "", std::move(done));
    }
};

// One instant, midnight UTC on 7 March, falls on different local days. POSIX offsets count
// westwards: CST-8 is eight hours ahead of UTC, so 08:00 on the 7th, while EST5 is five hours
// behind, so 19:00 on the 6th. Month and day carry no leading zero.
TEST_F(ServerTime, TheDayKeyFollowsTheDeviceZone) {
    struct Case {
        const char* tz;
        const char* key;
    };
    for (Case c : {Case{"CST-8", "2024-3-7"}, Case{"EST5", "2024-3-6"}, Case{"UTC0", "2024-3-7"}}) {
        SCOPED_TRACE(c.tz);
        ZoneScope zone(c.tz);
        // A key left over from the zone before must not pass for this one's.
        WithDrawManager::Instance().spKey.clear();
        int done = 0;
        initWithdrawals([&] { ++done; });
        run([&] { return done > 0; });
        EXPECT_EQ(WithDrawManager::Instance().getTimeKey(), c.key);
        EXPECT_EQ(done, 1);
    }
    auto seen = seenLast("/en/get/servertime");
    auto q = server().envelope().openQuery(seen.query);
    ASSERT_TRUE(q) << "the withdrawal client names the app in ?en=";
    EXPECT_EQ(q->key, "shoplink_wd_1");
    EXPECT_EQ(q->appVer, "123");
    EXPECT_EQ(q->appId, "101");
    EXPECT_EQ(seen.header("Pkg-Name"), "com.shoplink.game");
}

TEST_F(ServerTime, AnActionTakesTheTimeInsteadOfTheDay) {
    initWithdrawals(nullptr);
    // The set-up's own time request has to finish first, or its answer could replace the marker
    // set next.
    settle();
    WithDrawManager::Instance().spKey = "kept";
    std::optional<int64_t> got;
    WithDrawManager::Instance().getServerTime([&](int64_t t) { got = t; });
    run([&] { return got.has_value(); });
    EXPECT_EQ(got, 1709769600);
    EXPECT_EQ(WithDrawManager::Instance().spKey, "kept");

    std::optional<int64_t> main;
    HttpManager::Instance().GetServerTime([&](int64_t t) { main = t; });
    run([&] { return main.has_value(); });
    EXPECT_EQ(main, 1709769600);
    EXPECT_EQ(seenLast("/en/get/servertime").query, "") << "the main client asks without a query";
}

// The chain is server time, day key, loadWdConfig, done. A 500 breaks it at the first link, yet
// done still runs once; the second round, with a good answer, goes through the whole chain.
TEST_F(ServerTime, AFailedTimeLeavesTheDayEmpty) {
    server().on("/en/get/servertime", [](const Seen&) { return Reply{500, "", false}; });
    bool asked = false;
    WithDrawManager::loadWdConfig = [&](std::function<void()> done) {
        asked = true;
        done();
    };
    int done = 0;
    initWithdrawals([&] { ++done; });
    settle();
    EXPECT_EQ(WithDrawManager::Instance().getTimeKey(), "");
    EXPECT_FALSE(asked) << "no withdrawal configuration without a server day";
    EXPECT_EQ(done, 1) << "the set-up is over, so the start-up does not wait for it";
    int64_t never = 0;
    HttpManager::Instance().GetServerTime([&](int64_t t) { never = t; });
    settle();
    EXPECT_EQ(never, 0);

    server().answer("/en/get/servertime", 0, {{"servertime", 1709769600}});
    initWithdrawals([&] { ++done; });
    settle();
    EXPECT_TRUE(asked) << "the server day leads to the withdrawal configuration";
    EXPECT_EQ(done, 2);
}

// The zone is fixed because the day key follows it. The pairs would catch a comparison of just
// part of the date: 7 March 2023 and 7 March 2024 share month and day.
TEST(ServerDay, SameDayIsTheSameCalendarDay) {
    ZoneScope zone("UTC0");
    auto at = [](int y, int m, int d, int h = 12) { return TimeUtils::LocalTime(y, m, d, h); };
    struct Case {
        TimeUtils::DateTime a, b;
        bool same;
        const char* what;
    };
    const Case cases[] = {
        {at(2024, 3, 7, 0), at(2024, 3, 7, 23), true, "one day"},
        {at(2023, 3, 7), at(2024, 3, 7), false, "a year apart"},
        {at(2023, 12, 31), at(2024, 1, 1), false, "31 December and 1 January"},
        {at(2024, 2, 29), at(2024, 3, 1), false, "the leap day"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithDrawManager::isSameDay(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(WithDrawManager::DayKey(WithDrawManager::GetDateTime(1709769600)), "2024-3-7");
}

class Download : public nettest::NetTest {};

TEST_F(Download, ThePackageLandsInTheDataFolder) {
    server().on("/new.apk", [](const Seen&) { return Reply{200, std::string(100000, 'k'), false}; });
    std::vector<float> progress;
    std::optional<std::string> path;
    WebUtils::LoadFile(server().url() + "/new.apk", ".apk", [&](float p) { progress.push_back(p); },
                       [&](const std::string& p) { path = p; });
    run([&] { return path.has_value(); });
    ASSERT_TRUE(path);
    // The saved name is fixed: new.apk on the server becomes mkt.apk here.
    EXPECT_EQ(*path, engine().dataDir() + "/mkt.apk");
    EXPECT_EQ(std::filesystem::file_size(*path), 100000u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.f);

    // A failed download reports 1, logs, and leaves the earlier package alone.
    server().on("/gone.apk", [](const Seen&) { return Reply{404, "no", false}; });
    bool called = false;
    // Emptied so that a final 1 has to come from this download.
    progress.clear();
    WebUtils::LoadFile(server().url() + "/gone.apk", ".apk", [&](float p) { progress.push_back(p); },
                       [&](const std::string&) { called = true; });
    settle();
    EXPECT_FALSE(called);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.f) << "the bar is full when the download has ended";
    EXPECT_TRUE(log_.contains("  url:" + server().url() + "/gone.apk"));
    // Still the 100000 bytes of the first package, not the two-byte body of the 404.
    EXPECT_EQ(std::filesystem::file_size(*path), 100000u);

    // A local URL calls back with the package path and writes nothing.
    std::filesystem::remove(*path);
    std::optional<std::string> local;
    // There is no run or settle before the check, so the callback has to happen inside LoadFile.
    // The file was removed just before, which lets the last check show that nothing was written.
    WebUtils::LoadFile("file:///nowhere/new.apk", ".apk", nullptr, [&](const std::string& p) { local = p; });
    EXPECT_EQ(local, *path);
    EXPECT_FALSE(std::filesystem::exists(*path));
}

}  // namespace
