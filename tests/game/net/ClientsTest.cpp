// The six clients against a loopback server: success codes per client, failures, headers,
// URLs and the withdrawal refusal texts.

#include <optional>
#include <string>

#include "game/net/CommHttpClient.h"
#include "game/net/HttpClient.h"
#include "game/net/ShareHttp.h"
#include "game/net/WithDrawHttpClient.h"
#include "protocol/Envelope.h"
#include "tests/game/net/NetFixture.h"
#include "tests/support/Loopback.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Drives the client singletons through HTTP exchanges with the loopback server and compares what
// each callback got with what the server recorded. A test sets the reply for a path, sends the
// request and calls settle(), which steps frames until no request is pending. Only then does it
// read its own locals and the last recorded request. The callbacks write to those locals by
// reference, so settling has to come before the locals go out of scope. Setting a path again
// replaces its reply, which lets the rows of a table share one path.
struct MainResult {
    // Counted rather than flagged, so a callback that ran twice is told apart from one that ran
    // once, and a missing one from a failure.
    int calls = 0;
    bool ok = false;
    std::string msg;
    std::optional<json> data;
};

class Clients : public nettest::NetTest {
protected:
    template <class Client>
    MainResult postMain(Client& client, const std::string& path, std::string param = "{}") {
        MainResult r;
        // The type of client depends on the template parameter, so the word template is needed for
        // POST< to be read as a template call and not as a comparison.
        client.template POST<json>(path, param, [&](bool ok, const std::string& msg, std::optional<json> data) {
            ++r.calls;
            r.ok = ok;
            r.msg = msg;
            r.data = std::move(data);
        });
        // The callback holds a reference to r, so the frames that deliver it must run before r is
        // returned.
        settle();
        return r;
    }
    std::string sealed(const std::string& plain) { return *server().envelope().seal(plain); }
};

// What a main-client caller gets for each kind of answer.
TEST_F(Clients, MainClientOutcomes) {
    // Sealed with the same IV but another key, so only the opening step can fail. Its row sends it
    // with seal false, as the server would otherwise seal it a second time.
    const std::string wrongKey = *protocol::Envelope::make("fedcba9876543210", nettest::kIv)->seal(R"({"code":0})");
    struct Case {
        const char* what;
        Reply reply;
        bool ok;
        const char* msg;
        std::optional<json> data;
    };
    // Only status 200 with wrapper code 0 succeeds, and the caller then gets the fixed text
    // "success" instead of the wrapper's msg. The status is judged first: the 500 row carries code
    // 0 and still ends as a network error. A null data field arrives as an empty optional, not as
    // a JSON null.
    const Case cases[] = {
        {"code 0 with data", {200, R"({"code":0,"msg":"","data":{"a":1}})"}, true, "success", json{{"a", 1}}},
        {"code 0 without data", {200, R"({"code":0,"msg":"","data":null})"}, true, "success", std::nullopt},
        {"code 1 is a refusal with its msg", {200, R"({"code":1,"msg":"用户不存在"})"}, false, "用户不存在", std::nullopt},
        {"code 200 is not success here", {200, R"({"code":200,"msg":"x"})"}, false, "x", std::nullopt},
        {"204 is a failure", {204, "", false}, false, "网络错误", std::nullopt},
        {"500 is a failure", {500, R"({"code":0})"}, false, "网络错误", std::nullopt},
        {"a wrong key", {200, wrongKey, false}, false, "解析错误", std::nullopt},
        {"plain text where a seal belongs", {200, R"({"code":0})", false}, false, "解析错误", std::nullopt},
        {"sealed text that is not JSON", {200, "oops"}, false, "解析错误", std::nullopt},
        {"a wrapper code of the wrong kind", {200, R"({"code":"0"})"}, false, "解析错误", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply is copied into the handler because the handler stays registered, and runs on a
        // server thread, independently of this loop.
        server().on("/en/x", [r = c.reply](const Seen&) { return r; });
        MainResult r = postMain(*CommHttpClient::Instance(), "en/x");
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.msg, c.msg);
        EXPECT_EQ(r.data, c.data);
    }
}

TEST_F(Clients, AStringPayloadTakesTheWholeTextUnread) {
    // With a std::string payload the wrapper is not interpreted. The second text would be a
    // refusal with code 5 for a json payload, yet here it arrives whole, with ok true and
    // "success" as the message.
    for (const char* text : {"not json at all", R"({"code":5,"msg":"ignored"})"}) {
        server().on("/en/s", [text](const Seen&) { return Reply{200, text}; });
        int calls = 0;
        std::optional<std::string> got;
        CommHttpClient::Instance()->GET<std::string>("en/s", [&](bool ok, const std::string& msg, std::optional<std::string> d) {
            ++calls;
            EXPECT_TRUE(ok);
            EXPECT_EQ(msg, "success");
            got = d;
        });
        settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, std::string(text));
    }
}

TEST_F(Clients, AnUnreachableServerIsANetworkError) {
    // Replaces the address the fixture stored, after the clients were already created, so the test
    // also relies on the setting being picked up by the next request.
    engine().settings().set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
    MainResult r = postMain(*CommHttpClient::Instance(), "en/x");
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "网络错误");
}

TEST_F(Clients, MainClientSendsTheHeadersAndASealedBody) {
    server().answer("/en/h", 0, nullptr);
    postMain(*CommHttpClient::Instance(), "/en/h", R"({"user_id":7})");
    auto seen = seenLast("/en/h");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, R"({"user_id":7})") << "the server opens the body with the shared key";
    EXPECT_EQ(seen.header("lang"), "cn");
    EXPECT_EQ(seen.header("iv"), nettest::kIv);
    EXPECT_EQ(seen.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(seen.header("Pkg-Name"), "com.shoplink.game");
    EXPECT_EQ(seen.header("app_id"), "101") << "the test server's app id of package 1";
    // Seen::header() gives an empty string for an absent header too, so this holds whether the
    // header is left out or sent empty.
    EXPECT_EQ(seen.header("Session-Token"), "") << "no session before a login";

    SessionToken::set("tok-1");
    // The token and the server kind take effect on the next request of the same client. The
    // fixture gives the debug and release keys the same value, so the server can still open a
    // release body.
    mainData_->serverType = ServerType::RELEASE;
    postMain(*CommHttpClient::Instance(), "en/h");
    seen = seenLast("/en/h");
    EXPECT_EQ(seen.header("Session-Token"), "tok-1");
    EXPECT_EQ(seen.header("app_id"), "201") << "the release app id";
}

TEST_F(Clients, UrlCompletion) {
    struct Case {
        const char* base;
        const char* url;
        const char* want;
    };
    // Base and path are joined by a single slash whether or not either brings one. A URL with
    // "http" anywhere in it, not just at its start, is returned untouched, which is what the
    // "see-http-inside" row pins down. An empty base still yields a leading slash.
    const Case cases[] = {
        {"http://h:1", "en/a", "http://h:1/en/a"},
        {"http://h:1", "/en/a", "http://h:1/en/a"},
        {"http://h:1/", "/en/a", "http://h:1/en/a"},
        {"http://h:1", "https://other/x", "https://other/x"},
        {"http://h:1", "see-http-inside", "see-http-inside"},
        {"", "en/a", "/en/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(netsupport::checkUrl(c.base, c.url), c.want) << c.base << " + " << c.url;

    // A value outside the kinds used elsewhere leaves the base empty, so the result is that of the
    // table's last row.
    mainData_->serverType = static_cast<ServerType>(5);
    EXPECT_EQ(CommHttpClient::Instance()->checkUrl("en/a"), "/en/a") << "an unknown kind has no base URL";
    HttpClient::Instance().ServerType = static_cast<ServerType>(5);
    // Unlike the main client, this one answers with an empty string and does not keep the path.
    EXPECT_EQ(HttpWithdrawal::Instance()->getEncodeUrl("en/a"), "");
}

TEST_F(Clients, WithdrawalRefusalTexts) {
    // Builds the JSON text that travels as a string inside the outer wrapper's message field, so
    // the client has to parse twice to reach data.err_code.
    auto refusal = [](const char* errCode) {
        json inner = {{"code", 7}, {"msg", ""}, {"message", ""}, {"data", {{"err_code", errCode}}}};
        return inner.dump();
    };
    struct Case {
        int code;
        std::string message;
        const char* text;
    };
    // Code 7 is decided by the err_code inside message, while the 1000000x and similar codes are
    // decided by the number alone. An unknown err_code, a message that is not JSON and an unlisted
    // code such as 10000006 all fall back to the same general text.
    const Case cases[] = {
        {7, refusal("V2_ACCOUNT_SIMPLE_BAN"), "请微信实名认证后提现"},
        {7, refusal("SYSTEMERROR"), "系统繁忙，请稍后再试。"},
        {7, refusal("NO_AUTH"), "此请求可能存在风险，已被微信拦截"},
        {7, refusal("SOMETHING_ELSE"), "提现失败"},
        {7, "not json", "提现失败"},
        {10000005, "", "当日次数达到上限"},
        {10000007, "", "余额不足"},
        {10000026, "", "检测到您是不合法用户不允许提现"},
        {10000037, "", "检测到您是不合法用户不允许提现"},
        {10000006, "", "提现失败"},
    };
    // The withdrawal client takes its address, key and header values from this manager. They are
    // set by hand because the fixture's replacement for loadWdConfig only calls done. The key must
    // equal the server's, or no answer could be opened.
    WithDrawManager& wd = WithDrawManager::Instance();
    wd.baseUrl = server().url();
    wd.appKey = nettest::kKey;
    wd.appId = "101";
    wd.applicationId = "com.shoplink.game";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Every row carries "raw msg", so a text equal to the expected one shows that POST
        // replaced the wrapper's msg.
        json body = {{"code", c.code}, {"msg", "raw msg"}, {"message", c.message}, {"data", nullptr}};
        server().on("/en/set/userwithdraw", [text = body.dump()](const Seen&) { return Reply{200, text}; });
        MainResult r = postMain(*WithDrawHttpClient::instance(), "en/set/userwithdraw");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.msg, c.text);
    }
    // A refused GET keeps the wrapper's msg.
    server().on("/en/get/userwithdraw", [](const Seen&) { return Reply{200, R"({"code":10000007,"msg":"raw msg"})"}; });
    // The same code 10000007 that POST turns into "余额不足" leaves "raw msg" in place here.
    std::string msg;
    WithDrawHttpClient::instance()->GET<json>("en/get/userwithdraw", [&](bool, const std::string& m, auto) { msg = m; });
    settle();
    EXPECT_EQ(msg, "raw msg");
    auto seen = seenLast("/en/get/userwithdraw");
    EXPECT_EQ(seen.header("Pkg-Name"), "com.shoplink.game");
    EXPECT_EQ(seen.header("app_id"), "101");
}

TEST_F(Clients, LegacyClientSuccessCodes) {
    struct Case {
        const char* what;
        Reply reply;
        int calls;
        bool ok;
    };
    // Both 0 and 200 count as success here, whereas the main client refuses 200. A bad status
    // still calls back with false, but an answer that cannot be opened gives no callback, so a
    // caller must not wait for one. In that row ok simply keeps its initial false.
    const Case cases[] = {
        {"code 0", {200, R"({"code":0,"data":{"effect":1}})"}, 1, true},
        {"code 200", {200, R"({"code":200,"data":{"effect":1}})"}, 1, true},
        {"code 3", {200, R"({"code":3,"msg":"no"})"}, 1, false},
        {"status 204", {204, "", false}, 1, false},
        {"an answer that cannot be opened ends without a callback", {200, "garbage", false}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().on("/en/user/data", [r = c.reply](const Seen&) { return r; });
        int calls = 0;
        bool ok = false;
        HttpClient::Instance().POST<json>("en/user/data", std::string("{}"), [&](bool s, std::optional<json>) {
            ++calls;
            ok = s;
        });
        settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ok, c.ok);
    }
    auto seen = seenLast("/en/user/data");
    EXPECT_EQ(seen.header("Pkg-Name"), SdkData::kDefaultApplicationId);
    EXPECT_EQ(seen.header("app_id"), "2");
}

TEST_F(Clients, LegacyGetsCarryTheSealedQuery) {
    server().answer("/en/legacy", 0, nullptr);
    // These two values feed only the second request below. NEWGET takes its key from the argument
    // and sends the dotted version, while HttpWithdrawal sends configKey and VersionCode.
    SdkData::Instance()->configKey = "wd_cfg";
    SdkData::Instance()->VersionCode = 9;
    HttpClient::Instance().NEWGET<json>("en/legacy", "the_key", nullptr);
    settle();
    auto seen = seenLast("/en/legacy");
    auto q = server().envelope().openQuery(seen.query);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->key, "the_key");
    EXPECT_EQ(q->appVer, "1.2.3") << "the dotted version";
    EXPECT_EQ(q->appId, "2");

    HttpWithdrawal::Instance()->GET<json>("en/legacy", std::nullopt, nullptr);
    settle();
    // Both requests use one path, so the record has to be read again after the second settle() to
    // get the newer query.
    seen = seenLast("/en/legacy");
    q = server().envelope().openQuery(seen.query);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->key, "wd_cfg");
    EXPECT_EQ(q->appVer, "9");
}

TEST_F(Clients, ShareClients) {
    // ShareHttpClient: code 0 answers, another code is only logged, a failed status answers false.
    struct Case {
        const char* what;
        Reply reply;
        int calls;
        bool ok;
    };
    // This wrapper names its text "message", not "msg". A refused code gives no callback at all,
    // while a failed status calls back once with false.
    const Case cases[] = {
        {"code 0", {200, R"({"code":0,"message":"","data":{"n":1}})"}, 1, true},
        {"code 3 is logged only", {200, R"({"code":3,"message":"bad"})"}, 0, false},
        {"status 500", {500, "", false}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().on("/en/disciple/list", [r = c.reply](const Seen&) { return r; });
        int calls = 0;
        bool ok = false;
        ShareHttpClient::instance()->POST<json>(
            "en/disciple/list", [&](bool s, std::optional<json>) { ++calls, ok = s; }, std::string("{}"),
            {{"app_id", "101"}});
        settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ok, c.ok);
    }
    EXPECT_TRUE(log_.contains("请求http://127.0.0.1:"));
    // The app_id is the one passed in the call's header map.
    EXPECT_EQ(seenLast("/en/disciple/list").header("app_id"), "101");

    // decryptFunc runs on the opened text before it is read.
    server().on("/en/disciple/list", [](const Seen&) { return Reply{200, "WRAPPED"}; });
    std::optional<std::string> text;
    // The body may be left out. The server seals "WRAPPED", the client opens it, and the function
    // then adds the brackets, giving "<WRAPPED>".
    ShareHttpClient::instance()->POST<std::string>(
        "en/disciple/list", [&](bool, std::optional<std::string> t) { text = t; }, std::nullopt, {},
        [](const std::string& s) { return "<" + s + ">"; });
    settle();
    EXPECT_EQ(text, std::string("<WRAPPED>"));

    // ShareHttp answers with the payload whatever the code.
    server().on("/en/bind/master", [](const Seen&) { return Reply{200, R"({"code":9,"message":"m","ttl":1,"data":{"x":2}})"}; });
    // Code 9 would be a refusal for the other clients, but here the caller gets true and the data
    // field alone, without the message.
    bool ok = false;
    std::optional<json> data;
    ShareHttp::Instance()->PUT<json>("en/bind/master", "{}", [&](bool s, std::optional<json> d) { ok = s, data = d; });
    settle();
    EXPECT_TRUE(ok);
    EXPECT_EQ(data, (json{{"x", 2}}));
    EXPECT_EQ(seenLast("/en/bind/master").method, "PUT");
}

TEST_F(Clients, ARequestOfAGoneClientIsDropped) {
    server().answer("/en/x", 0, nullptr);
    int calls = 0;
    CommHttpClient::Instance()->POST<json>("en/x", std::string("{}"), [&](bool, const std::string&, auto) { ++calls; });
    // No frame has run since the POST, so the request is still undelivered when its client goes.
    // Settling afterwards gives a late callback the chance to show itself in calls.
    CommHttpClient::Instance()->node().destroy();
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CommHttpClient::Instance(), nullptr);
}

TEST(Redaction, SessionTokensStayOutOfTheLog) {
    // The token value contains an escaped quote. Masking must run on to the real closing quote,
    // since stopping at the first one would leave the tail "et" in the log.
    EXPECT_EQ(netsupport::redact(R"({"ID":3,"session_token":"s3cr\"et","x":1})"), R"({"ID":3,"session_token":"***","x":1})");
    EXPECT_EQ(netsupport::redact("no token"), "no token");
}

}  // namespace
