// The game-server API over the loopback server: login and bind with what they store, the
// configuration and update notice, the user record calls, the key-value store and cache, the
// legacy saves and the balance report.

#include <optional>
#include <string>

#include "engine/store/Prefs.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpManager.h"
#include "game/services/DotManager.h"
#include "tests/game/net/NetFixture.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Builds the data part of a login reply. The defaults matter to the tests: 12.34 and 7 are the
// balance and count that the first login test expects to find stored, and token is what must
// become the session. Pass isRegister 0 for a player who is not newly registered.
json userRecord(int id, const char* token, int isRegister = 1) {
    return {{"ID", id},       {"created_at", 1709769600}, {"login_at", 1709769600}, {"name", ""},
            {"openid", ""},   {"app_id", 101},            {"money", 12.34},         {"rv_count", 7},
            {"is_register", isRegister}, {"is_black", 1}, {"unionid", ""},          {"session_token", token}};
}

class Api : public nettest::NetTest {
protected:
    // Reads back the last request the server saw on this path, so a test that sends several to one
    // path must check each before the next. Malformed text gives a discarded json value instead of
    // an exception.
    json body(const std::string& path) {
        auto seen = seenLast(path);
        return json::parse(seen.body, nullptr, false);
    }
    // Turns the asynchronous login into a plain result by running until the callback has set ok.
    // No callback by the time run returns counts as false, the same as a reported failure. The
    // server's answer has to be installed before the call.
    bool login() {
        std::optional<bool> ok;
        CommHttpManager::Instance().login([&](bool s, std::optional<CommLoginResponse>) { ok = s; });
        run([&] { return ok.has_value(); });
        return ok.value_or(false);
    }
};

TEST_F(Api, LoginStoresTheRecordBalanceAndSession) {
    server().answer("/en/user/login", 0, userRecord(42, "tok-42"));
    std::optional<CommLoginResponse> got;
    CommHttpManager::Instance().login([&](bool ok, std::optional<CommLoginResponse> r) {
        EXPECT_TRUE(ok);
        got = r;
    });
    run([&] { return got.has_value(); });
    // Stops here if no record arrived, since the next line dereferences the optional.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ID, 42);

    json sent = body("/en/user/login");
    // A plain login sends platform 0; the bind test expects 1 on this same path.
    EXPECT_EQ(sent["platform"], 0);
    EXPECT_EQ(sent["app_id"], 101);
    EXPECT_EQ(sent["app_version"], "123") << "the version code as text";
    EXPECT_EQ(sent["country"], "cn");
    EXPECT_FALSE(sent["device_id"].get<std::string>().empty());
    // The body is parsed a second time because json keeps its keys sorted by name, which would
    // hide the order they were sent in; ordered_json preserves it.
    EXPECT_EQ(nlohmann::ordered_json::parse(seenLast("/en/user/login").body).begin().key(), "user_id")
        << "members in declaration order";

    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().ID, 42);
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "12.34");
    EXPECT_EQ(CommDataManager::Instance().getRvCount(), 7);
    EXPECT_EQ(SessionToken::get(), "tok-42");
    EXPECT_FALSE(log_.contains("tok-42")) << "the token never reaches the log";

    // Every later request carries the session.
    server().answer("/en/user/data", 0, json{{"effect", 1}});
    // The saved value is itself JSON text and travels as a string inside data_v, not as a nested
    // object. The user id 42 in the expected body comes from the login above; tests that never log
    // in see 0 there.
    CommHttpManager::Instance().saveUserData("user_info", R"({"level":3})");
    settle();
    EXPECT_EQ(seenLast("/en/user/data").header("Session-Token"), "tok-42");
    EXPECT_EQ(body("/en/user/data"),
              (json{{"user_id", 42}, {"app_id", 101}, {"data", {{{"data_k", "user_info"}, {"data_v", R"({"level":3})"}}}}}));
}

TEST_F(Api, AFailedLoginLeavesTheStoredRecord) {
    server().answer("/en/user/login", 0, userRecord(42, "tok-42"));
    // A good login comes first so that there is a record and a token for the failures to damage.
    ASSERT_TRUE(login());
    // Three ways to fail: the server refuses with code 3, the HTTP status is 500, or the code is 0
    // but the data is null. The last shows that a success code without a record is still a failed
    // login.
    for (Reply r : {Reply{200, R"({"code":3,"msg":"no"})"}, Reply{500, "", false}, Reply{200, R"({"code":0,"data":null})"}}) {
        // The reply is captured by value because the handler stays installed after the lambda is
        // created and must own its copy.
        server().on("/en/user/login", [r](const Seen&) { return r; });
        EXPECT_FALSE(login()) << r.text;
        EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().ID, 42);
        EXPECT_EQ(SessionToken::get(), "tok-42");
    }
}

TEST_F(Api, TheFirstLoginIsCountedOnce) {
    auto registrations = [] {
        int n = 0;
        // The comparison adds 1 for each matching event and 0 for the others.
        for (const auto& e : DotManager::Instance().sentEvents()) n += e.name == "Reg";
        return n;
    };
    server().answer("/en/user/login", 0, userRecord(42, "tok-42", 1));
    ASSERT_TRUE(login());
    // The number is kept rather than assumed to be 1: one login may send several such events, and
    // what counts is that the second login adds none.
    const int first = registrations();
    EXPECT_GT(first, 0) << "the registration event";
    EXPECT_TRUE(DataManager::isFirstLogin());
    // This reply has isRegister 0 and a new token, so the event count must stand still while the
    // session moves on.
    server().answer("/en/user/login", 0, userRecord(42, "tok-43", 0));
    ASSERT_TRUE(login());
    EXPECT_EQ(registrations(), first) << "not again at the next login";
    EXPECT_EQ(SessionToken::get(), "tok-43") << "a new login replaces the session";
}

TEST_F(Api, BindReplacesTheRecordWithTheBoundOne) {
    server().answer("/en/user/login", 0, userRecord(42, "tok-42"));
    ASSERT_TRUE(login());
    json bound = userRecord(77, "tok-77", 0);
    bound["openid"] = "wx-open";
    // Bind uses the same path as login, so the new answer may be installed only after the first
    // login has finished; otherwise that login would already return player 77.
    server().answer("/en/user/login", 0, bound);
    std::optional<bool> ok;
    CommHttpManager::Instance().bind("wx-token", "wx-open", [&](bool s, auto) { ok = s; });
    run([&] { return ok.has_value(); });
    EXPECT_TRUE(*ok);
    json sent = body("/en/user/login");
    EXPECT_EQ(sent["platform"], 1);
    EXPECT_EQ(sent["token"], "wx-token");
    EXPECT_EQ(sent["openid"], "wx-open");
    // The request leaves with the old session, because tok-77 is known only once its reply
    // arrives.
    EXPECT_EQ(seenLast("/en/user/login").header("Session-Token"), "tok-42") << "the bind names the player";
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().ID, 77);
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().openid, "wx-open");
}

TEST_F(Api, ConfigurationAndUpdateNotice) {
    // Both ask "en/user/config" with the sealed key, version code and app id.
    server().on("/en/user/config", [this](const Seen& s) {
        auto q = server().envelope().openQuery(s.query);
        if (!q) return Reply{400, "bad query", false};
        // One path serves both questions, and the key in the opened query picks the answer. The
        // update notice has an extra "data" level around its fields, which the configuration
        // lacks.
        json value = q->key == "config" ? json{{"lcukLottery_show", true}, {"rv_amount_limit", 0}}
                                        : json{{"data", {{"latest_version", "124"}, {"force_version", "100"}}}};
        EXPECT_EQ(q->appVer, "123");
        EXPECT_EQ(q->appId, "101");
        // The value is dumped to text before it goes into the reply, so the client has to parse
        // twice: first the reply, then the string in "value".
        return Reply{200, json{{"code", 0}, {"data", {{"value", value.dump()}}}}.dump()};
    });
    int configCalls = 0, updateCalls = 0;
    CommHttpManager::Instance().getConfig("config", [&] { ++configCalls; });
    CommHttpManager::Instance().getUpdate("update", [&] { ++updateCalls; });
    settle();
    EXPECT_EQ(configCalls, 1);
    EXPECT_EQ(updateCalls, 1);
    EXPECT_TRUE(CommHttpDataManager::Instance().getCommConfig().lcukLottery_show);
    EXPECT_EQ(CommHttpDataManager::Instance().getCommConfig().rv_amount_limit, 0);
    ASSERT_TRUE(CommHttpDataManager::Instance().updateInfo);
    EXPECT_EQ(CommHttpDataManager::Instance().updateInfo->latest_version, "124");

    // A failure keeps the configuration and does not call back; the update check always does.
    server().on("/en/user/config", [](const Seen&) { return Reply{500, "", false}; });
    CommHttpManager::Instance().getConfig("config", [&] { ++configCalls; });
    CommHttpManager::Instance().getUpdate("update", [&] { ++updateCalls; });
    settle();
    // The counters run on from the first round: 1 and 1 become 1 and 2.
    EXPECT_EQ(configCalls, 1);
    EXPECT_EQ(updateCalls, 2);
    EXPECT_TRUE(CommHttpDataManager::Instance().getCommConfig().lcukLottery_show);
}

TEST_F(Api, UserDataAndCacheAnswers) {
    struct Case {
        const char* what;
        json data;
        std::optional<bool> found;  // nullopt: no callback
    };
    // An empty list and a null list both mean that the server answered but has no entry, so the
    // callback runs with false. That differs from the failed request further down, where it does
    // not run.
    const Case cases[] = {
        {"an entry", {{"data", {{{"data_k", "user_info"}, {"data_v", R"({"level":9})"}}}}}, true},
        {"an empty list", {{"data", json::array()}}, false},
        {"no list", {{"data", nullptr}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().answer("/en/get/userdata", 0, c.data);
        // Fresh for each case, so an answer left from the previous one cannot satisfy the check.
        std::optional<bool> found;
        std::optional<json> value;
        CommHttpManager::Instance().getUserData<json>("user_info", [&](bool f, std::optional<json> v) {
            found = f;
            value = v;
        });
        settle();
        EXPECT_EQ(found, c.found);
        if (c.found == true) {
            // The string in data_v has been parsed into the requested type, here json, so level
            // can be read directly.
            EXPECT_EQ((*value)["level"], 9);
        }
    }
    server().on("/en/get/userdata", [](const Seen&) { return Reply{500, "", false}; });
    bool called = false;
    CommHttpManager::Instance().getUserData<json>("user_info", [&](bool, auto) { called = true; });
    settle();
    EXPECT_FALSE(called) << "a failed request does not call back";
    // The user id is 0 because nobody has logged in during this test, and the single key is sent
    // as a list.
    EXPECT_EQ(body("/en/get/userdata"), (json{{"user_id", 0}, {"app_id", 101}, {"key", {"user_info"}}}));

    // The same reply, holding just "rv", answers both requests below. The missing "other" is still
    // reported as true with no value, whereas getUserData reports false for a missing entry.
    server().answer("/en/get/usercache", 0, {{"data", {{{"data_k", "rv"}, {"data_v", "3"}}}}});
    std::optional<std::pair<bool, std::optional<std::string>>> rv, other;
    CommHttpManager::Instance().getUserCache("rv", [&](bool ok, std::optional<std::string> v) { rv = {ok, v}; });
    CommHttpManager::Instance().getUserCache("other", [&](bool ok, std::optional<std::string> v) { other = {ok, v}; });
    settle();
    EXPECT_EQ(rv, std::make_pair(true, std::optional<std::string>("3")));
    EXPECT_EQ(other, std::make_pair(true, std::optional<std::string>())) << "a key the server lacks is (true, null)";
    EXPECT_EQ(body("/en/get/usercache")["table_name"], "cache_mkt");
}

TEST_F(Api, UserRecordUpdatesAndReset) {
    server().answer("/en/update/userinfo", 0, "ok");
    server().answer("/en/reset/user", 0, nullptr);
    DataManager::af_adset_id("adset-1");
    UpdateUserRequest more;
    more.did = "udd-1";
    // A value that differs from the current id of 0, so the check below can tell whether it was
    // replaced.
    more.user_id = 999;
    CommHttpManager::Instance().updateUserMore(more);
    settle();
    json sent = body("/en/update/userinfo");
    EXPECT_EQ(sent["did"], "udd-1");
    EXPECT_EQ(sent["user_id"], 0) << "the caller's user id is overwritten";
    EXPECT_EQ(sent["app_version"], "123");
    // This goes to the same path as updateUserMore, so the earlier body had to be read first. It
    // takes the adset id from DataManager, where it was stored at the start of the test.
    CommHttpManager::Instance().updateUserInfo();
    settle();
    EXPECT_EQ(body("/en/update/userinfo")["af_adset_id"], "adset-1");

    std::optional<bool> reset;
    CommHttpManager::Instance().resetUserInfo([&](bool ok) { reset = ok; });
    run([&] { return reset.has_value(); });
    EXPECT_TRUE(*reset);
    EXPECT_EQ(body("/en/reset/user")["fields"], (json{"money", "total_money", "coin"}));
}

TEST_F(Api, LegacySavesAndBalanceReport) {
    int saved = 0;
    // The two save routes answer with different codes, 200 here and 0 for the cache, and both
    // callbacks must still run, bringing saved to 2.
    server().answer("/en/user/data", 200, {{"effect", 1}});
    server().answer("/en/user/cache", 0, {{"effect", 1}});
    server().answer("/en/update/userinfo", 0, nullptr);
    // Selecting the release server, with its URL pointing away from the test server, makes the
    // check meaningful: a client that followed this setting would leave no request here to
    // inspect.
    mainData_->serverType = ServerType::RELEASE;
    engine().settings().set("server.releaseUrl", "http://127.0.0.1:1");  // never reached here
    HttpManager::Instance().SetKeyValue("newapprentice1000", "1", [&] { ++saved; });
    HttpManager::Instance().SetTimeKeyValue("withdrawisoknumber", "2", 0, [&] { ++saved; });
    settle();
    EXPECT_EQ(saved, 2) << "the legacy client stays on the test server and takes code 200";
    EXPECT_EQ(body("/en/user/data"), (json{{"user_id", 0}, {"app_id", 2}, {"data", {{{"data_k", "newapprentice1000"}, {"data_v", "1"}}}}}));
    EXPECT_EQ(body("/en/user/cache")["hour"], 0);
    EXPECT_EQ(body("/en/user/cache")["app_id"], 201) << "the main build's app id";

    DataManager::setCurrentMoney(3.5f);
    struct Case {
        float arg;
        double sent;
    };
    // An argument of -1 stands for the stored balance, so 3.5 is sent. Zero is a real amount and
    // goes out as 0, and 1.25 goes out unchanged. These amounts are exact in binary, so widening
    // float to double loses nothing.
    for (Case c : {Case{-1, 3.5}, Case{0, 0}, Case{1.25f, 1.25}}) {
        HttpWithdrawal::Instance()->UpdateUserInfo(c.arg);
        settle();
        json b = body("/en/update/userinfo");
        EXPECT_DOUBLE_EQ(b["money"].get<double>(), c.sent) << c.arg;
        // This report carries the dotted version name, unlike the login and user record calls,
        // which send the code "123".
        EXPECT_EQ(b["app_version"], "1.2.3");
    }
    EXPECT_EQ(nlohmann::ordered_json::parse(seenLast("/en/update/userinfo").body).begin().key(), "user_id");
}

}  // namespace
