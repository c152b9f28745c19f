// WeChat binding end to end against the real game server and its open-platform stand-in: the
// desktop host asks the stand-in for a code for its test account, the code is traded for a
// token, and the bind moves this device onto the account that owns the WeChat id, with that
// account's user id and balance. Also the device check through the stand-in.

#include <gtest/gtest.h>

#include <httplib.h>

#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/CommDataManager.h"
#include "game/data/MainData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/Singletons.h"
#include "game/net/CommHttpClient.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/LoginManager.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/services/AndroidSend.h"
#include "game/standins/host/DesktopHost.h"
#include "server/http/PartnerClients.h"
#include "server/standins/StandInServer.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace standins = server::standins;

struct LoginCounter : IMsgReceiver {
    void On(const ParamList&) { ++count; }
    int count = 0;
};

class WechatBind : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        standins::WxSettings wx;
        wx.appId = "wx-test-app";
        wx.appSecret = "wx-test-secret";
        wx.abnormalDevices = {"did-farm-1"};
        standIns_ = std::make_unique<standins::StandInServer>(wx, payments_);
        standIns_->start(0);
        store_ = srvtest::openStore(dir_.path());
        services_ = std::make_unique<srvtest::svc::Services>(
            *store_, clock_, srvtest::svc::ServiceOptions{},
            std::make_unique<srvtest::sh::WxOpenIdVerifier>(standIns_->baseUrl()));
        ASSERT_TRUE(services_->config.seed(srvtest::svc::shippedSeeds()).ok());
        srvtest::sh::HttpConfig config;
        config.apps = {srvtest::testApps().front()};
        config.limits.workers = 2;
        server_ = std::make_unique<srvtest::sh::GameServer>(*services_, config, nullptr);
        const int port = server_->start();

        EngineTest::SetUp();
        auto& s = engine().settings();
        s.set("server.url", "http://127.0.0.1:" + std::to_string(port));
        s.set("sys.1.debugKey", srvtest::kTestKey);
        s.set("sys.1.iv", srvtest::kIv);
        s.set("sys.1.wxAPPID", "wx-test-app");
        s.set("sys.1.wxAPPSecret", "wx-test-secret");
        s.set("wx.apiUrl", standIns_->baseUrl());
        s.set("device.checkUrl", standIns_->baseUrl());
        s.set("host.wxAccount", "alice");
        s.set("app.version", "1.2.3");
        SysConfig::Reset();
        engine::Node& n = engine().createNode("Main");
        n.addComponent<MainData>();
        n.addComponent<CommHttpClient>();
        n.addComponent<WithDrawHttpClient>();
        engine().stepFrames(1);
        AndroidSend::setHost(std::make_shared<DesktopHost>(engine()));
        AndroidSend::setGetToken([](std::string code) { LoginManager::Instance().getToken(code); });
        MsgDispatcher::RegisterMsg(&logins_, msg::EventLogin, {&logins_, &LoginCounter::On});
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
        server_->stop();
        standIns_->stop();
    }

    bool run(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(20);
            engine().step(1.0 / 60);
        }
        return done();
    }
    // A device login as the start-up does it; the stored record's id.
    int deviceLogin(const std::string& device) {
        engine().settings().set("device.id", device);
        std::optional<bool> ok;
        CommHttpManager::Instance().login([&](bool success, auto) { ok = success; });
        EXPECT_TRUE(run([&] { return ok.has_value(); }));
        EXPECT_TRUE(ok.value_or(false));
        return CommHttpDataManager::Instance().getUserInfo().ID;
    }
    // The withdraw screen's login button: the host runs WeChat and answers with a code.
    void wechatLogin() {
        const int before = logins_.count;
        AndroidSend::loginWx();
        run([&] { return logins_.count > before; });
        run([&] { return engine().http().pending() == 0; });
    }

    // The withdrawal set-up as the start-up runs it, for the stored login record's account.
    void setUpWithdrawals() {
        WdData::Instance().wdConfigInfoBean.reset();
        const CommLoginResponse me = CommHttpDataManager::Instance().getUserInfo();
        bool done = false;
        WithDrawManager::Instance().init(engine().settings().get(setting::ServerUrl), std::to_string(me.ID),
                                         std::to_string(me.app_id), "com.shoplink.game", srvtest::kTestKey,
                                         "shoplink_wd_1", me.openid, [&] { done = true; });
        ASSERT_TRUE(run([&] { return done; }));
        run([&] { return engine().http().pending() == 0; });
        ASSERT_NE(WdData::Instance().info(), nullptr);
    }

    testsupport::TempDir dir_;
    srvtest::svc::ManualClock clock_{srvtest::kStart};
    standins::PaymentStandIn payments_;
    std::unique_ptr<standins::StandInServer> standIns_;
    std::unique_ptr<srvtest::st::Store> store_;
    std::unique_ptr<srvtest::svc::Services> services_;
    std::unique_ptr<srvtest::sh::GameServer> server_;
    LoginCounter logins_;
};

TEST_F(WechatBind, ABindMovesTheDeviceOntoTheAccountOfTheWechatId) {
    const std::string aliceOpenId = standins::StandInServer::openIdOf("alice");

    // Alice's first phone binds WeChat, and her account earns 5 yuan.
    const int alice = deviceLogin("phone-a");
    wechatLogin();
    ASSERT_EQ(logins_.count, 1);
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().openid, aliceOpenId);
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().ID, alice);
    // The bind's answer holds no WeChat profile: the name and picture come from the open platform.
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().name, "alice");
    EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().avatar_url,
              standIns_->baseUrl() + "/wx/avatar/" + aliceOpenId + ".png");
    EXPECT_EQ(services_->accounts.show(alice).value.user.name, "alice") << "kept for the next start";
    ASSERT_TRUE(services_->wallet.apply(alice, 5 * 100'000'000LL, "test_credit", "wechat-bind-1").ok());

    // A new phone starts as a new player with nothing...
    const int fresh = deviceLogin("phone-b");
    EXPECT_NE(fresh, alice);
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), Decimal{});
    EXPECT_TRUE(CommHttpDataManager::Instance().getUserInfo().openid.empty());

    // ...and binding the same WeChat makes it Alice's account, balance included.
    wechatLogin();
    ASSERT_EQ(logins_.count, 2);
    const CommLoginResponse bound = CommHttpDataManager::Instance().getUserInfo();
    EXPECT_EQ(bound.ID, alice);
    EXPECT_EQ(bound.openid, aliceOpenId);
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), Decimal::fromInt(5));
    EXPECT_EQ(WithDrawManager::Instance().openId, aliceOpenId);
    EXPECT_EQ(WithDrawManager::Instance().userId, std::to_string(alice)) << "withdrawals name the bound account";
}

TEST_F(WechatBind, ABindOntoAnotherAccountLoadsThatAccountsWithdrawalRecord) {
    // Alice's account has taken its first tier.
    const int alice = deviceLogin("phone-a");
    wechatLogin();
    setUpWithdrawals();
    WdData::Instance().info()->leave_num.at(0).count = 0;
    WithDrawManager::Instance().saveData();
    run([&] { return engine().http().pending() == 0; });

    // A new phone's own record still offers it...
    deviceLogin("phone-b");
    setUpWithdrawals();
    EXPECT_EQ(WdData::Instance().info()->leave_num.at(0).count, 1);

    // ...until the bind makes the phone Alice's: her record is the one in use, and hers on the
    // server is not overwritten by the phone's.
    wechatLogin();
    ASSERT_TRUE(run([&] { return WdData::Instance().info() != nullptr && engine().http().pending() == 0; }));
    EXPECT_EQ(WithDrawManager::Instance().userId, std::to_string(alice));
    EXPECT_EQ(WdData::Instance().info()->leave_num.at(0).count, 0);
    WdData::Instance().wdConfigInfoBean.reset();
    setUpWithdrawals();
    EXPECT_EQ(WdData::Instance().info()->leave_num.at(0).count, 0) << "Alice's stored record";
}

TEST_F(WechatBind, AUsedOrMadeUpCodeBindsNothing) {
    const int player = deviceLogin("phone-c");
    for (const char* code : {"made-up-code", ""}) {
        SCOPED_TRACE(code);
        LoginManager::Instance().getToken(code);
        run([&] { return engine().http().pending() == 0; });
        // The WeChat error still reaches the game server, which refuses the empty token.
        EXPECT_EQ(logins_.count, 0);
        EXPECT_EQ(CommHttpDataManager::Instance().getUserInfo().ID, player);
        EXPECT_TRUE(CommHttpDataManager::Instance().getUserInfo().openid.empty());
        EXPECT_TRUE(WithDrawManager::Instance().openId.empty());
    }
}

TEST_F(WechatBind, TheDeviceCheckAsksTheServiceAndReportsTheDevice) {
    deviceLogin("phone-d");
    struct Case {
        const char* udd;
        bool normal;
    } cases[] = {{"did-ok-1", true}, {"did-farm-1", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.udd);
        engine().settings().set("host.udd", c.udd);
        std::optional<bool> normal;
        LoginManager::Instance().getDeviceInfo("location_wd_0", [&](bool n) { normal = n; });
        run([&] { return normal.has_value(); });
        EXPECT_EQ(normal, c.normal);
        ASSERT_FALSE(CommHttpManager::Instance().updateUserMoreCalls().empty());
        EXPECT_EQ(CommHttpManager::Instance().updateUserMoreCalls().back().did, c.udd);
    }
}

}  // namespace
