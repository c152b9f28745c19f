// The cash-out over the wire: WeChat login against the open-platform stand-in, bind checked by
// the server, and applications and their list through the withdrawal routes and the envelope.
#include <gtest/gtest.h>

#include <httplib.h>

#include "engine/render/Image.h"
#include "protocol/WithdrawRecords.h"
#include "protocol/Wrappers.h"
#include "server/http/PartnerClients.h"
#include "server/http/WithdrawRoutes.h"
#include "server/standins/StandInServer.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;
namespace standins = server::standins;
namespace code = svc::wdcode;

// What wechatLogin returns. Both fields stay empty when an exchange answers without them, so a
// failed login can be sent on to bind as it is.
struct WxToken {
    std::string accessToken;
    std::string openid;
};

// The whole server with the stand-ins, as shoplink-server runs it.
class WithdrawWire : public ::testing::Test {
protected:
    void SetUp() override {
        standIns = std::make_unique<standins::StandInServer>(wxSettings(), payments);
        // Port 0 lets the system choose a free port, so baseUrl() is of use only from here on; the
        // verifier, the payment gateway and wx below are all given it.
        standIns->start(0);
        store = openStore(dir.path);
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{},
                                                   std::make_unique<sh::WxOpenIdVerifier>(standIns->baseUrl()));
        ASSERT_TRUE(services->config.seed(svc::shippedSeeds()).ok());
        svc::WithdrawalOptions wd;
        // The amount the tests see paid, 0.3, lies under this, so the transfer is done by the time
        // the answer arrives and payments.paid() can be read at once.
        wd.payInlineUpTo = 5 * kYuan;
        gateway = std::make_unique<sh::HttpPaymentGateway>(standIns->baseUrl());
        withdrawals = std::make_unique<svc::Withdrawals>(*store, clock, services->options(), wd, *gateway);
        sh::HttpConfig config;
        config.apps = {testApps().front()};
        config.limits.workers = 4;
        // The routes call into withdrawals, which therefore has to exist before the server is
        // built and outlive it.
        config.extraRoutes.push_back(
            [this](httplib::Server& s, const sh::Api& api) { sh::installWithdrawRoutes(s, api, *withdrawals); });
        server = std::make_unique<sh::GameServer>(*services, config, nullptr);
        client = std::make_unique<WireClient>(server->start());
        wx = std::make_unique<httplib::Client>(standIns->baseUrl());
    }
    void TearDown() override {
        if (server) server->stop();
        if (standIns) standIns->stop();
    }

    // The id and secret have to match those wechatLogin sends; the listed device is the one
    // AvatarsAndTheDeviceCheck expects to be reported as abnormal.
    static standins::WxSettings wxSettings() {
        standins::WxSettings s;
        s.appId = "wx-test-app";
        s.appSecret = "wx-test-secret";
        s.abnormalDevices = {"did-farm-1"};
        return s;
    }

    // Expects status 200 even for refused exchanges, which report their error as errcode in the
    // body. A failed connection gives a null value and a body that is not JSON a discarded one,
    // without an exception, but at() on either throws in the caller.
    Json wxGet(const std::string& pathAndQuery) {
        auto r = wx->Get(pathAndQuery);
        EXPECT_TRUE(r && r->status == 200) << pathAndQuery;
        return r ? Json::parse(r->body, nullptr, false) : Json();
    }

    // What the host and the game do: authorize, then trade the code for a token.
    WxToken wechatLogin(const std::string& account) {
        std::string code = wxGet("/wx/authorize?account=" + account).at("code");
        Json t = wxGet("/sns/oauth2/access_token?appid=wx-test-app&secret=wx-test-secret&code=" + code +
                       "&grant_type=authorization_code");
        EXPECT_EQ(t.value("errcode", 0), 0) << t.dump();
        return {t.value("access_token", ""), t.value("openid", "")};
    }

    Answer bind(const WireClient::Session& s, const WxToken& t, const std::string& device) {
        protocol::CommLoginRequest r;
        r.user_id = s.id;
        r.app_id = static_cast<int>(kTestApp);
        r.platform = 1;
        r.token = t.accessToken;
        r.openid = t.openid;
        r.device_id = device;
        return client->post(path(wire::kLogin), r, s.token);
    }

    // The user named in the body and the session token are sent separately, so a test can make
    // them disagree. For one player, amount and time together identify the application: sending
    // both again is a repeat.
    Answer applyWire(const WireClient::Session& s, const std::string& openid, double yuan, std::int64_t t) {
        protocol::CacheRequest r;
        r.user_id = s.id;
        r.app_id = static_cast<int>(kTestApp);
        r.wd_type = 1;
        r.withdraw_value = *Decimal::fromDouble(yuan);
        r.openid = openid;
        r.t = t;
        return client->post(path(wire::kWithdrawApply), r, s.token);
    }

    // Members are destroyed in reverse order of declaration, so the order here matters: the server
    // goes before the withdrawals its routes use, these before the gateway and the store, and the
    // directory outlives the store opened in it.
    TempDir dir;
    svc::ManualClock clock{kStart};
    standins::PaymentStandIn payments;
    std::unique_ptr<standins::StandInServer> standIns;
    std::unique_ptr<st::Store> store;
    std::unique_ptr<svc::Services> services;
    std::unique_ptr<svc::PaymentGateway> gateway;
    std::unique_ptr<svc::Withdrawals> withdrawals;
    std::unique_ptr<sh::GameServer> server;
    std::unique_ptr<WireClient> client;
    std::unique_ptr<httplib::Client> wx;
};

TEST_F(WithdrawWire, BindIsCheckedWithTheOpenPlatform) {
    auto s = client->login("dev-wire-bind");
    WxToken alice = wechatLogin("alice");
    WxToken bob = wechatLogin("bob");
    ASSERT_FALSE(alice.accessToken.empty());
    EXPECT_EQ(alice.openid, standins::StandInServer::openIdOf("alice"));

    struct Case {
        const char* name;
        WxToken token;
    };
    const Case refused[] = {
        {"someone else's open id", {alice.accessToken, bob.openid}},
        {"a made-up token", {"not-a-token", alice.openid}},
        {"no token at all (a failed exchange sends empty values)", {"", ""}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Answer a = bind(s, c.token, "dev-wire-bind");
        EXPECT_NE(a.code(), 0);
        EXPECT_FALSE(a.msg().empty());
    }
    Answer ok = bind(s, alice, "dev-wire-bind");
    ASSERT_EQ(ok.code(), 0) << ok.msg();
    EXPECT_EQ(ok.data().at("openid"), alice.openid);

    // A code is good for one exchange; the wrong app or secret gets no token.
    std::string code = wxGet("/wx/authorize?account=carol").at("code");
    std::string base = "/sns/oauth2/access_token?grant_type=authorization_code&code=" + code;
    // A wrong app or secret must not use up the code. The same code fails with 40013 and 40125,
    // then still succeeds with the right pair, and only after that exchange answers 40029.
    EXPECT_EQ(wxGet(base + "&appid=other&secret=wx-test-secret").value("errcode", 0), 40013);
    EXPECT_EQ(wxGet(base + "&appid=wx-test-app&secret=wrong").value("errcode", 0), 40125);
    EXPECT_EQ(wxGet(base + "&appid=wx-test-app&secret=wx-test-secret").value("errcode", 0), 0);
    EXPECT_EQ(wxGet(base + "&appid=wx-test-app&secret=wx-test-secret").value("errcode", 0), 40029);
}

TEST_F(WithdrawWire, AvatarsAndTheDeviceCheck) {
    WxToken t = wechatLogin("dora");
    Json info = wxGet("/sns/userinfo?access_token=" + t.accessToken + "&openid=" + t.openid);
    std::string url = info.at("headimgurl");
    ASSERT_EQ(url.rfind(standIns->baseUrl(), 0), 0u) << url;
    auto png = wx->Get(url.substr(standIns->baseUrl().size()));
    ASSERT_TRUE(png && png->status == 200);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    engine::Image image;
    ASSERT_TRUE(engine::loadImageMemory(png->body.data(), png->body.size(), image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    auto again = wx->Get(url.substr(standIns->baseUrl().size()));
    EXPECT_EQ(again->body, png->body);  // one picture per account
    auto other = wx->Get("/wx/avatar/someone-else.png");
    EXPECT_NE(other->body, png->body);
    // The encoded slash would turn the name into a path outside the avatars; it is answered as not
    // found.
    EXPECT_EQ(wx->Get("/wx/avatar/..%2Fetc.png")->status, 404);

    EXPECT_TRUE(wxGet("/wx/device/check?did=did-phone-7&package=com.shoplink.game").at("normal").get<bool>());
    EXPECT_FALSE(wxGet("/wx/device/check?did=did-farm-1&package=com.shoplink.game").at("normal").get<bool>());
    EXPECT_FALSE(wxGet("/wx/device/check?did=&package=com.shoplink.game").at("normal").get<bool>());
}

TEST_F(WithdrawWire, ApplicationsAndTheirAnswersThroughTheEnvelope) {
    auto s = client->login("dev-wire-wd");
    WxToken t = wechatLogin("erin");
    auto bound = bind(s, t, "dev-wire-wd");
    ASSERT_EQ(bound.code(), 0) << bound.msg();
    // Binding hands out a session token, and this player's requests below are sent with that one.
    s.token = bound.data().at("session_token");
    ASSERT_TRUE(services->wallet.apply(s.id, 2 * kYuan, "test_credit", "seed").ok());

    Answer paid = applyWire(s, t.openid, 0.3, 100);
    ASSERT_EQ(paid.code(), code::kOk) << paid.msg();
    EXPECT_EQ(payments.paid().size(), 1u);
    // Amounts are integers with 100,000,000 units to the yuan, so 0.3 yuan is 30,000,000.
    EXPECT_EQ(payments.paid()[0].amount, 30'000'000);
    // The network delivers it twice: one application, one answer.
    Answer repeat = applyWire(s, t.openid, 0.3, 100);
    EXPECT_EQ(repeat.wrapper, paid.wrapper);
    EXPECT_EQ(payments.paid().size(), 1u);

    // 2 yuan less the 0.3 paid once leaves 1.7, too little for 5.
    Answer broke = applyWire(s, t.openid, 5, 101);
    EXPECT_EQ(broke.code(), code::kBalance);
    EXPECT_EQ(broke.msg(), "余额不足");

    standins::PaymentFaults faults;
    faults.refuseOpenIds[t.openid] = "NO_AUTH";
    payments.setFaults(faults);
    Answer refused = applyWire(s, t.openid, 1, 102);
    EXPECT_EQ(refused.code(), code::kPaymentRefused);
    // The client's table reads message as a wrapper of the payment service's answer.
    auto inner = protocol::parse<protocol::WithDrawBaseModel<protocol::ResponseError>>(
        refused.wrapper->value("message", std::string()));
    ASSERT_TRUE(inner && inner->data);
    EXPECT_EQ(inner->data->err_code, "NO_AUTH");
    // 200,000,000 less 30,000,000 is 170,000,000: the refused 1 yuan has been credited back.
    EXPECT_EQ(services->wallet.state(s.id).value.balance, 2 * kYuan - 30'000'000);

    // The list, as the withdrawal client asks for it.
    protocol::WdLvRequest list;
    list.user_id = s.id;
    list.app_id = static_cast<int>(kTestApp);
    list.wd_type = 1;
    list.page = 1;
    list.page_size = 50;
    list.open_id = t.openid;
    Answer history = client->post(path(wire::kWithdrawList), list, s.token);
    ASSERT_EQ(history.code(), 0) << history.msg();
    auto records = protocol::fromJson<protocol::WdLvResponse>(history.data());
    ASSERT_TRUE(records.GetUserWithdrawResp);
    // Two entries for four requests: the repeat added none and the short balance left no
    // application behind.
    ASSERT_EQ(records.GetUserWithdrawResp->size(), 2u);
    EXPECT_EQ((*records.GetUserWithdrawResp)[0].status, 3);
    EXPECT_EQ((*records.GetUserWithdrawResp)[1].status, 2);
    EXPECT_EQ((*records.GetUserWithdrawResp)[1].withdraw_value, *Decimal::parse("0.3"));

    // Another player's session cannot apply or look in the name of this one.
    auto mallory = client->login("dev-wire-mallory");
    // The token stays that of the second login while the body names the first player, so the
    // server has to compare the two.
    mallory.id = s.id;
    EXPECT_EQ(applyWire(mallory, t.openid, 0.3, 200).code(), static_cast<int>(svc::Code::Unauthorized));
    EXPECT_EQ(client->post(path(wire::kWithdrawList), list, mallory.token).code(),
              static_cast<int>(svc::Code::Unauthorized));
    // A body that does not decipher gets the one fixed answer.
    Answer garbage = client->postRaw(path(wire::kWithdrawApply), "not-base64!", client->headers(s.token));
    EXPECT_EQ(garbage.status, sh::Api::kOpaqueStatus);
}

}  // namespace
