// The reward calls over the loopback server: what an ad check and a named reward send and how
// their answers reach the caller, the attribution milestone the server names once, and the daily
// ad counter with its limit, cache mirror and the SDK thread.

#include <optional>
#include <string>
#include <thread>

#include "game/data/DataManager.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/ads/ThreadManager.h"
#include "tests/game/net/NetFixture.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Calls the reward methods of CommHttpManager against canned server answers and checks the
// callback's data, the recorded request bodies, the events sent and the daily counter. Calls with
// a callback are awaited with run() until it has fired; work that has none, such as a cache save,
// is awaited with settle(). The managers are singletons and the server's record keeps growing, so
// a test with several cases resets the state it depends on or compares counts with an earlier
// value.
json userInfo(const char* money, const char* keyEvent = "") {
    return {{"ID", 42}, {"money", money}, {"af_keyevent", keyEvent}, {"is_black", 1}};
}

class RewardCalls : public nettest::NetTest {
protected:
    // The base set-up resets the singletons, so it must run before the user is stored. The id 42
    // saved here is the user_id the tests expect in the request bodies.
    void SetUp() override {
        NetTest::SetUp();
        CommLoginResponse user;
        user.ID = 42;
        CommHttpDataManager::Instance().saveUserInfo(user);
        ThreadManager::Ins();  // the main thread's dispatcher, as the ad manager makes it
    }
    // Parsing without exceptions turns an unreadable body into a discarded value, so the test
    // fails at its checks and does not throw.
    json body(const std::string& path) { return json::parse(seenLast(path).body, nullptr, false); }
    int events(std::string_view name) {
        int n = 0;
        for (const auto& e : DotManager::Instance().sentEvents()) n += e.name == name;
        return n;
    }
    void setLimit(int limit) {
        // Works on a copy of the current configuration so that the other fields are saved back
        // unchanged.
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        cfg.rv_amount_limit = limit;
        CommHttpDataManager::Instance().saveCommConfig(cfg);
    }
    int cacheSaves() { return static_cast<int>(server().count("/en/user/cache")); }
};

TEST_F(RewardCalls, AnAdCheckSendsTheImpressionAndHandsOverTheServersAnswer) {
    server().answer("/en/check/imp_callback", 0,
                    {{"isValid", true}, {"money", "0.35"}, {"red_envelope_val", 3500}, {"user_info", userInfo("1.35")}});
    // The outer optional tells whether the callback has run, and the inner one whether it brought
    // data.
    std::optional<std::pair<bool, std::optional<protocol::CheckAdInfo>>> got;
    CommHttpManager::Instance().checkAd("abc123", 0.125, [&](bool ok, auto data) { got.emplace(ok, data); });
    ASSERT_TRUE(run([&] { return got.has_value(); }));
    ASSERT_TRUE(got->first);
    ASSERT_TRUE(got->second);
    EXPECT_TRUE(got->second->isValid);
    EXPECT_EQ(got->second->money.format(2), "0.35");
    EXPECT_EQ(got->second->user_info->money.format(2), "1.35");

    json sent = body("/en/check/imp_callback");
    EXPECT_EQ(sent["user_id"], 42);
    EXPECT_EQ(sent["app_id"], 101);
    EXPECT_EQ(sent["uniq_id"], "abc123");
    // The fixture's version "1.2.3" without its dots, sent as a number.
    EXPECT_EQ(sent["app_ver"], 123);
    EXPECT_EQ(sent["is_money"], 1);
    EXPECT_EQ(sent["is_test"], 1) << "the test server kind";
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // The two-minute margin allows for a slow run but would still expose a time in milliseconds.
    EXPECT_NEAR(sent["t"].get<double>(), static_cast<double>(now.count()), 120.0) << "Unix seconds";

    mainData_->serverType = ServerType::RELEASE;
    // Without the reset the wait below would end at once on the first answer, before the second
    // request was recorded.
    got.reset();
    CommHttpManager::Instance().checkAd("abc124", 0.1, [&](bool ok, auto data) { got.emplace(ok, data); });
    ASSERT_TRUE(run([&] { return got.has_value(); }));
    EXPECT_EQ(body("/en/check/imp_callback")["is_test"], 0) << "the release server kind";
}

TEST_F(RewardCalls, FailedChecksAndRewardsReachTheCallerAsFailureWithoutData) {
    struct Case {
        const char* what;
        Reply reply;
    };
    // The last row is a success by its wrapper code, yet the missing data makes it a failure for
    // both calls.
    const Case cases[] = {
        {"a server error", Reply{500, "", false}},
        {"a refused wrapper", Reply{200, json{{"code", 7}, {"msg", "bad"}, {"data", nullptr}}.dump()}},
        {"no data", Reply{200, json{{"code", 0}, {"msg", ""}, {"data", nullptr}}.dump()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handlers refer to the loop's c without copying it, which holds because both answers
        // are awaited before the next case starts.
        server().on("/en/check/imp_callback", [&](const Seen&) { return c.reply; });
        server().on("/en/get/server_reward", [&](const Seen&) { return c.reply; });
        std::optional<bool> checked, rewarded;
        // Start as true so that only a callback that really came without data can turn them false.
        bool checkData = true, rewardData = true;
        CommHttpManager::Instance().checkAd("u1", 0.1, [&](bool ok, auto d) { checked = ok, checkData = d.has_value(); });
        CommHttpManager::Instance().getServerReward("1", 2, [&](bool ok, auto d) { rewarded = ok, rewardData = d.has_value(); });
        ASSERT_TRUE(run([&] { return checked && rewarded; }));
        EXPECT_FALSE(*checked);
        EXPECT_FALSE(checkData);
        EXPECT_FALSE(*rewarded);
        EXPECT_FALSE(rewardData);
    }
}

TEST_F(RewardCalls, ANamedRewardCarriesItsMoneyInCoinsWhateverTheServerWrote) {
    struct Case {
        const char* what;
        bool valid;
        const char* money;
        int serverCoins;
        int coins;  // what the caller sees
    };
    // For a valid reward the coins are the money times 10000 and the server's own figure is
    // ignored: 0.35 gives 3500, not 17. The fraction is cut, not rounded, so 0.00019 gives 1.9 and
    // then 1. When isValid is false the 17 passes through.
    const Case cases[] = {
        {"valid: from the money", true, "0.35", 17, 3500},
        {"valid: fractions of a coin cut", true, "0.00019", 0, 1},
        {"not valid: left as sent", false, "0.35", 17, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().answer("/en/get/server_reward", 0,
                        {{"isValid", c.valid}, {"money", c.money}, {"red_envelope_val", c.serverCoins},
                         {"user_info", userInfo("2.00")}});
        std::optional<protocol::ServerRewardInfo> got;
        CommHttpManager::Instance().getServerReward("4", 1, [&](bool ok, auto d) {
            EXPECT_TRUE(ok);
            got = d;
        }, *Decimal::parse("0.12"));
        ASSERT_TRUE(run([&] { return got.has_value(); }));
        EXPECT_EQ(got->red_envelope_val, c.coins);
    }
    json sent = body("/en/get/server_reward");
    EXPECT_EQ(sent["type"], "4");
    EXPECT_EQ(sent["red_envelope_id"], 1);
    // Comparing the dumped text shows that the amount goes out as a JSON number, since a string
    // would be dumped with quotes.
    EXPECT_EQ(sent["money"].dump(), "0.12");
    EXPECT_EQ(sent["user_id"], 42);
    EXPECT_EQ(sent["app_ver"], 123);
}

TEST_F(RewardCalls, TheAttributionMilestoneIsReportedOnceAndToldBack) {
    struct Case {
        const char* keyEvent;
        bool reported;
    };
    // An empty name and "DONE" both mean there is nothing to report. With "af_rv_5" two events go
    // out, "af_keyevent" and one under the name itself, and the stored value becomes "DONE".
    const Case cases[] = {{"", false}, {"DONE", false}, {"af_rv_5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyEvent);
        DotManager::Instance().clearRecord();
        DataManager::af_keyevent("");
        server().answer("/en/check/imp_callback", 0,
                        {{"isValid", true}, {"money", "0.10"}, {"user_info", userInfo("0.10", c.keyEvent)}});
        // The server's record is not cleared between cases, so only the difference belongs to this
        // one.
        const auto updatesBefore = server().count("/en/update/userinfo");
        bool done = false;
        CommHttpManager::Instance().checkAd("k1", 0.1, [&](bool, auto) { done = true; });
        ASSERT_TRUE(run([&] { return done; }));
        // Telling the server is a request of its own and may still be out when the check's
        // callback fires.
        settle();
        EXPECT_EQ(events("af_keyevent") > 0, c.reported);
        EXPECT_EQ(events(c.keyEvent) > 0, c.reported);
        EXPECT_EQ(DataManager::af_keyevent(), c.reported ? "DONE" : "");
        EXPECT_EQ(server().count("/en/update/userinfo") - updatesBefore, c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(body("/en/update/userinfo")["af_keyevent"], "DONE") << "the server learns it";
        }
    }
}

TEST_F(RewardCalls, TheDailyCounterStopsAtTheLimitSavingAndAnnouncingItOnce) {
    server().answer("/en/user/cache", 0, nullptr);
    setLimit(200);
    CommHttpManager& m = CommHttpManager::Instance();
    // One below the limit, so a single video takes the count from 199 to 200 and triggers the
    // announcement.
    m.MZeroCacheInfo.dayRvCount = 199;
    EXPECT_FALSE(m.isMaxRv());
    m.addRvCount();
    settle();
    EXPECT_EQ(m.MZeroCacheInfo.dayRvCount, 200);
    EXPECT_TRUE(m.isMaxRv());
    EXPECT_EQ(events("RV_limit"), 1);
    EXPECT_EQ(cacheSaves(), 1);
    json saved = body("/en/user/cache");
    EXPECT_EQ(saved["table_name"], "cache_mkt");
    EXPECT_EQ(saved["data"][0]["data_k"], "zero_cache_key");
    // The counter is stored as JSON text inside data_v, hence the second parse.
    EXPECT_EQ(json::parse(saved["data"][0]["data_v"].get<std::string>()), (json{{"dayRvCount", 200}}));

    m.addRvCount();
    settle();
    EXPECT_EQ(m.MZeroCacheInfo.dayRvCount, 200);
    EXPECT_EQ(events("RV_limit"), 1) << "announced once";
    EXPECT_EQ(cacheSaves(), 1) << "nothing saved past the limit";

    setLimit(0);
    // The limit counts as reached once the count equals it, so 0 of 0 is already the maximum.
    m.MZeroCacheInfo.dayRvCount = 0;
    EXPECT_TRUE(m.isMaxRv()) << "a limit of 0 offers no videos";
}

TEST_F(RewardCalls, TheCacheLoadReplacesTheCountOnlyWithAReadableEntry) {
    struct Case {
        const char* what;
        Reply reply;
        int count;  // after the load, from 5
    };
    // Wraps one stored entry the way the load expects it: a list under data.data whose data_v is
    // normally text. Passing nullptr or plain words gives the entries that cannot be used.
    auto entry = [](json value) {
        return Reply{200, json{{"code", 0}, {"data", {{"data", {{{"data_k", "zero_cache_key"}, {"data_v", value}}}}}}}.dump()};
    };
    const Case cases[] = {
        {"today's entry", entry(R"({"dayRvCount":12})"), 12},
        {"a new day: no entry", Reply{200, json{{"code", 0}, {"data", {{"data", json::array()}}}}.dump()}, 5},
        {"an entry without text", entry(nullptr), 5},
        {"an unreadable entry", entry("twelve"), 5},
        {"a failed request", Reply{500, "", false}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager outlives each case, so the starting count is restored. Finding 5 afterwards
        // means the load left it alone, as it does even for an empty list.
        CommHttpManager::Instance().MZeroCacheInfo.dayRvCount = 5;
        server().on("/en/get/usercache", [&](const Seen&) { return c.reply; });
        CommHttpManager::Instance().getZeroCache();
        settle();
        EXPECT_EQ(CommHttpManager::Instance().MZeroCacheInfo.dayRvCount, c.count);
    }
}

TEST_F(RewardCalls, AVideoCountedOnTheSdkThreadIsCountedOnTheMainThread) {
    server().answer("/en/user/cache", 0, nullptr);
    setLimit(10);
    std::thread sdk([] { CommHttpManager::Instance().addRvCount(); });
    // Joining first makes the read below free of a race and proves that the call had finished
    // without changing the count.
    sdk.join();
    EXPECT_EQ(CommHttpManager::Instance().MZeroCacheInfo.dayRvCount, 0) << "not counted on the SDK thread";
    // One frame is enough for the main thread's dispatcher to run the queued call. The count of 1
    // is well under the limit of 10 and is still saved.
    engine().stepFrames(1);
    EXPECT_EQ(CommHttpManager::Instance().MZeroCacheInfo.dayRvCount, 1);
    settle();
    EXPECT_EQ(cacheSaves(), 1);
}

TEST_F(RewardCalls, TheRiskCheckPassesAtOnceAndSendsNothing) {
    const auto before = server().seen().size();
    std::optional<bool> passed;
    CommHttpManager::Instance().riskUser("", "location_red_bag", [&](bool ok) { passed = ok; });
    // No frame is stepped before this check, so the callback must run inside riskUser itself. An
    // empty optional, meaning it was not called, would fail here as well.
    EXPECT_EQ(passed, true);
    EXPECT_EQ(server().seen().size(), before);
}

}  // namespace
