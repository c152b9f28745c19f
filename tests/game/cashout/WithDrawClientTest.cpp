// WithDrawManager against a loopback game server: the configuration and the record set-up it
// leads to, the stops of that chain, the list request with and without a WeChat binding, and the
// application with its answers.

#include "game/cashout/WithDrawManager.h"

#include <gtest/gtest.h>

#include "game/cashout/WdData.h"
#include "game/data/CommDataManager.h"
#include "game/net/CommHttpDataManager.h"
#include "protocol/Fields.h"
#include "tests/game/net/NetFixture.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Each test scripts the answers of a loopback server, drives WithDrawManager, and then checks both
// the local state and the last request the server saw. Loading is a chain: the configuration is
// fetched first, then the stored record, and the set-up may upload a changed record or ask for a
// money reset. The managers are singletons, so tests that load repeatedly drop the configuration
// before each pass. These tiers supply the full counts 1, 3 and 5 that the tests expect; the text
// travels as a string inside the answer's value field and is parsed a second time by the client.
const char* kConfig = R"({"money_level":[{"money":0.3,"count":1},{"money":1,"count":3},{"money":5,"count":5}],
  "start_transform_percent":50,"end_transform_percent":30})";

class WdClient : public nettest::NetTest {
protected:
    void SetUp() override {
        // Must run first, since the lines below already ask the server for its address and
        // register answers with it.
        NetTest::SetUp();
        WithDrawManager& m = wd();
        m.baseUrl = server().url();
        m.userId = "42";
        m.appId = "101";
        m.applicationId = "com.shoplink.game";
        m.appKey = nettest::kKey;
        m.configKey = "shoplink_wd_1";
        m.spKey = "2024-3-7";
        server().answer("/en/user/config", 0, {{"value", kConfig}});
        server().answer("/en/user/data", 0, nullptr);
        server().answer("/en/reset/user", 0, nullptr);
        // The default is a newly registered user with no record and no WeChat binding. A test
        // replaces this by calling storeRecord() or login() again before it loads.
        storeRecord(std::nullopt);
        login(1, "");
    }
    static WithDrawManager& wd() { return WithDrawManager::Instance(); }

    // The record is sent as text under its key, the way the client reads it back. Without one, the
    // answer holds an empty data array.
    void storeRecord(std::optional<WithDrawInfo> info) {
        json data = json::array();
        if (info) data.push_back({{"data_k", WithDrawManager::kRecordKey}, {"data_v", protocol::toText(*info)}});
        server().answer("/en/get/userdata", 0, {{"user_id", 42}, {"app_id", 101}, {"data", data}});
    }
    // The ID has to agree with the manager's userId and with the user_id in the scripted answers.
    // Saving the record locally is enough; no login request is sent.
    void login(int isRegister, const std::string& openid) {
        CommLoginResponse r;
        r.ID = 42;
        r.is_register = isRegister;
        r.openid = openid;
        CommHttpDataManager::Instance().saveUserInfo(r);
    }
    // Loads the configuration and the record; true when the chain reached its end.
    bool load() {
        bool done = false;
        // The callback runs only when the chain gets to its end, so a chain that stops early
        // leaves done false. It writes to a local variable, which is why the requests are settled
        // before returning.
        wd().getWdConfig([&] { done = true; });
        settle();
        return done;
    }
    // The last record the server was given.
    std::optional<WithDrawInfo> savedRecord() {
        auto s = server().last("/en/user/data");
        // No upload so far gives an empty result, which callers must rule out before
        // dereferencing.
        if (!s) return std::nullopt;
        auto body = json::parse(s->body);
        return protocol::parse<WithDrawInfo>(body["data"][0]["data_v"].get<std::string>());
    }
    static std::vector<int> counts(const WithDrawInfo& info) {
        std::vector<int> out;
        for (const LeaveCount& e : info.leave_num) out.push_back(e.count);
        return out;
    }
};

TEST_F(WdClient, ConfigurationThenYesterdaysRecordRollsOver) {
    WithDrawInfo old;
    old.leave_num = {{*Decimal::parse("0.3"), 0}, {Decimal::fromInt(1), 2}, {Decimal::fromInt(5), 5}};
    old.lastDate = "2024-3-6";
    old.today_reward_value = 900;
    old.createVersion = 123;
    storeRecord(old);
    // Switched off beforehand, so that the true value checked below has to come from loading the
    // record.
    CommDataManager::Instance().setCgg(false);

    ASSERT_TRUE(load());
    WithDrawInfo* info = WdData::Instance().info();
    ASSERT_TRUE(info);
    EXPECT_EQ(counts(*info), (std::vector<int>{1, 3, 5}));  // ID 42 is in group "A"
    EXPECT_EQ(info->yesterday_reward_value, 900);
    EXPECT_TRUE(CommDataManager::Instance().isShowCgg());
    EXPECT_EQ(wd().getDayWdNum(), 1);
    ASSERT_TRUE(savedRecord());
    // What was uploaded must equal what is in memory; otherwise the next start would continue from
    // a different record.
    EXPECT_EQ(*savedRecord(), *info);

    // The query is sealed, so it is opened with the server's own envelope before its fields can be
    // compared.
    auto q = server().envelope().openQuery(seenLast("/en/user/config").query);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->key, "shoplink_wd_1");
    EXPECT_EQ(q->appId, "101");
    auto get = json::parse(seenLast("/en/get/userdata").body);
    // The ids go out as JSON numbers although the manager holds them as text. The key is spelled
    // out instead of using kRecordKey: if the constant changed, records already stored would no
    // longer be found, and this check would fail.
    EXPECT_EQ(get, json::parse(R"({"user_id":42,"app_id":101,"key":["with_draw_info_new_every"]})"));
}

TEST_F(WdClient, NoStoredRecordStartsOne) {
    // An empty array and a null both mean that the server has no record, and neither may stop the
    // chain.
    for (const char* data : {"[]", "null"}) {
        SCOPED_TRACE(data);
        server().answer("/en/get/userdata", 0, {{"user_id", 42}, {"app_id", 101}, {"data", json::parse(data)}});
        WdData::Instance().wdConfigInfoBean.reset();
        ASSERT_TRUE(load());
        ASSERT_TRUE(savedRecord());
        EXPECT_EQ(counts(*savedRecord()), (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(savedRecord()->createVersion, 123);  // a new user (is_register 1)
        EXPECT_EQ(savedRecord()->lastDate, "2024-3-7");
    }
}

// The replies fail at different points: a value with nothing in it, a refusal inside an HTTP 200,
// a failed request, and text that is not valid JSON. In each case the end callback stays silent
// and no configuration is kept.
TEST_F(WdClient, TheChainStopsWithoutAConfiguration) {
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"empty value", {200, R"({"code":0,"msg":"","data":{"value":""}})"}},
        {"refused", {200, R"({"code":3,"msg":"no such key","data":null})"}},
        {"server error", {500, "", false}},
        {"not a configuration", {200, R"({"code":0,"msg":"","data":{"value":"[1,2"}})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WdData::Instance().wdConfigInfoBean.reset();
        // The reply is copied into the handler, because the server keeps the handler after the
        // loop and its table are gone.
        server().on("/en/user/config", [r = c.reply](const Seen&) { return r; });
        EXPECT_FALSE(load());
        EXPECT_FALSE(WdData::Instance().wdConfigInfoBean.has_value());
    }
    // The record request failing stops it too, with the configuration kept.
    server().answer("/en/user/config", 0, {{"value", kConfig}});
    server().on("/en/get/userdata", [](const Seen&) { return Reply{500, "", false}; });
    EXPECT_FALSE(load());
    // No record has been set up at this point, so info() gives null; it may be dereferenced only
    // after the chain has ended.
    EXPECT_EQ(WdData::Instance().info(), nullptr);
}

TEST_F(WdClient, AReturningUserFromAnUnknownVersionLosesTheMoneyOnlyWhenTheServerResets) {
    struct Case {
        const char* name;
        Reply reply;
        bool wiped;  // the server reset the money: the local money goes and the version is recorded
    } cases[] = {
        {"accepted", {200, R"({"code":0,"msg":"","data":null})"}, true},
        {"refused", {200, R"({"code":5,"msg":"no such user","data":null})"}, false},
        {"server error", {500, "", false}, false},
    };
    login(0, "");
    WithDrawInfo old;
    old.leave_num = {{*Decimal::parse("0.3"), 1}, {Decimal::fromInt(1), 3}, {Decimal::fromInt(5), 5}};
    // Dated today to keep the rollover out of the way. No createVersion is set, so the record
    // counts as coming from an unknown version.
    old.lastDate = "2024-3-7";
    // The scripted answer stays the same through the loop. Even after the accepted pass records
    // version 123, the next pass again starts from the record without a version.
    storeRecord(old);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's counter runs on across the passes, so each pass compares against its own
        // starting value.
        const std::size_t resets = server().count("/en/reset/user");
        server().on("/en/reset/user", [r = c.reply](const Seen&) { return r; });
        // Filled again in each pass, because the accepted one wipes both values.
        CommDataManager::Instance().setCurrentMoney(*Decimal::parse("12.34"));
        CommDataManager::Instance().setRvCount(9);
        WdData::Instance().wdConfigInfoBean.reset();

        // The chain reaches its end in all three cases: a refused or failed reset does not stop
        // the set-up.
        ASSERT_TRUE(load());
        EXPECT_EQ(server().count("/en/reset/user"), resets + 1);
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), c.wiped ? Decimal{} : *Decimal::parse("12.34"));
        EXPECT_EQ(CommDataManager::Instance().getRvCount(), c.wiped ? 0 : 9);
        // Unrecorded, the rule applies again at the next start.
        EXPECT_EQ(WdData::Instance().info()->createVersion, c.wiped ? 123 : 0);
    }
}

TEST_F(WdClient, TheListCarriesTheBoundOpenId) {
    server().answer("/en/get/userwithdraw", 0,
                    {{"GetUserWithdrawResp", json::array({{{"id", 7}, {"created_at", 1709776800}, {"updated_at", 0},
                                                           {"withdraw_value", 0.3}, {"status", 1}}})}});
    std::optional<std::vector<WdLvResponseBen>> got;
    // An empty result is a valid answer, so it cannot show whether the callback has run; this flag
    // does.
    bool answered = false;
    auto ask = [&] {
        answered = false;
        wd().getWithDrawList([&](auto list) {
            got = std::move(list);
            answered = true;
        });
        run([&] { return answered; });
    };
    ask();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at(0).withdraw_value, *Decimal::parse("0.3"));
    auto body = json::parse(seenLast("/en/get/userwithdraw").body);
    // Without a binding the field is still sent, as null. Neither an empty string nor a missing
    // key would pass.
    EXPECT_TRUE(body.at("open_id").is_null());
    EXPECT_EQ(body, json::parse(R"({"user_id":42,"app_id":101,"wd_type":1,"page":1,"page_size":50,"open_id":null})"));

    // Only the saved login changes here, and the next request already carries the new id, so the
    // list request does not hold on to an earlier one.
    login(1, "oWx-bound");
    ask();
    EXPECT_EQ(json::parse(seenLast("/en/get/userwithdraw").body).at("open_id"), "oWx-bound");

    // An empty list, a null and a missing field all arrive as no list instead of an empty vector.
    // The list from the earlier request is still in got, so the check also proves that it was
    // replaced.
    for (const char* empty : {R"({"GetUserWithdrawResp":[]})", R"({"GetUserWithdrawResp":null})", "{}"}) {
        server().answer("/en/get/userwithdraw", 0, json::parse(empty));
        ask();
        EXPECT_TRUE(answered && !got) << empty;
    }
    server().on("/en/get/userwithdraw", [](const Seen&) { return Reply{500, "", false}; });
    // A server failure calls back with the same empty result, so the caller cannot tell it from a
    // user without applications.
    ask();
    EXPECT_TRUE(answered && !got);
}

TEST_F(WdClient, AnApplicationAndItsAnswers) {
    WithDrawInfo today;
    today.leave_num = {{*Decimal::parse("0.3"), 1}, {Decimal::fromInt(1), 3}, {Decimal::fromInt(5), 5}};
    // Dated today and created by the running version, so loading changes nothing and uploads
    // nothing. The record found at the end of the test therefore comes from the application.
    today.lastDate = "2024-3-7";
    today.createVersion = 123;
    storeRecord(today);
    ASSERT_TRUE(load());
    // The saved login has no openid, so the oWx-1 expected in the request can only come from this
    // field.
    wd().openId = "oWx-1";

    // The order matters because the record carries over between passes: both refusals must leave
    // 0.3 at 1 before the accepted application takes it to 0. For the two refusal codes the
    // callback gets the client's own text, not the server's msg.
    struct Case {
        const char* name;
        std::string reply;
        bool ok;
        const char* msg;
        std::vector<int> counts;
    } cases[] = {
        {"refused for the balance", R"({"code":10000007,"msg":"balance","data":null})", false, "余额不足", {1, 3, 5}},
        {"day limit", R"({"code":10000005,"msg":"limit","data":null})", false, "当日次数达到上限", {1, 3, 5}},
        {"accepted", R"({"code":0,"msg":"","data":{}})", true, "success", {0, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().on("/en/set/userwithdraw", [r = c.reply](const Seen&) { return Reply{200, r}; });
        std::optional<std::pair<bool, std::string>> got;
        wd().requestCache(*Decimal::parse("0.3"), [&](bool ok, std::string msg) { got = {ok, msg}; }, 6);
        run([&] { return got.has_value(); });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->first, c.ok);
        EXPECT_EQ(got->second, c.msg);
        EXPECT_EQ(counts(*WdData::Instance().info()), c.counts);
    }
    auto body = json::parse(seenLast("/en/set/userwithdraw").body);
    EXPECT_EQ(body.at("wd_type"), 1);
    // Comparing the dumped text also fixes the type: an amount sent as a string would show up here
    // with quotes.
    EXPECT_EQ(body.at("withdraw_value").dump(), "0.3");
    EXPECT_EQ(body.at("openid"), "oWx-1");
    EXPECT_EQ(body.at("user_id"), 42);
    EXPECT_EQ(body.at("level"), 0);
    settle();  // the record upload follows the answer
    auto saved = savedRecord();
    ASSERT_TRUE(saved);
    EXPECT_EQ(counts(*saved), (std::vector<int>{0, 3, 5}));
}

}  // namespace
