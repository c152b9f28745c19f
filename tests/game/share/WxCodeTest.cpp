// The share object's WeChat code entry: the code is traded at the open platform's stand-in
// through the legacy plain GET and the answer is announced as "msg_login_code".

#include <gtest/gtest.h>

#include <httplib.h>

#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/net/LoginManager.h"
#include "game/share/Share.h"
#include "server/standins/StandInServer.h"
#include "tests/game/share/ShareFixture.h"

namespace sharetest {
namespace {

namespace standins = server::standins;

// Keeps only the latest answer and a running count, so a test can wait for the nth announcement or
// prove that none came.
struct CodeListener : IMsgReceiver {
    void On(const ParamList& p) {
        ++count;
        params = p.size();
        // A null find leaves last as it was while count still rises, which is why the tests look
        // at the fields and not only at the count.
        if (const WxModel* m = p.find<WxModel>(0)) last = *m;
    }
    int count = 0;
    std::size_t params = 0;
    WxModel last;
};

class WxCode : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        standins::WxSettings wx;
        wx.appId = "wx-test-app";
        wx.appSecret = "wx-test-secret";
        wx_ = std::make_unique<standins::StandInServer>(wx, payments_);
        wx_->start(0);
        auto& s = engine().settings();
        s.set("sys.1.wxAPPID", "wx-test-app");
        s.set("sys.1.wxAPPSecret", "wx-test-secret");
        s.set("wx.apiUrl", wx_->baseUrl());
        SysConfig::Reset();
        share_ = &engine().createNode("Share").addComponent<Share>();
        MsgDispatcher::RegisterMsg(&listener_, msg::MsgLoginCode, {&listener_, &CodeListener::On});
    }
    void TearDown() override {
        ShareTest::TearDown();
        wx_->stop();
    }
    // The code the platform gives the host after the player allowed the login.
    std::string codeFor(const std::string& account) {
        httplib::Client c("127.0.0.1", wx_->port());
        auto r = c.Get("/wx/authorize?account=" + account);
        if (!r || r->status != 200) {
            // ADD_FAILURE records the failure without leaving the function; the ASSERT macros
            // cannot be used here because they need a void function. The empty return is what the
            // caller's ASSERT_FALSE stops on.
            ADD_FAILURE() << "the stand-in gave no code";
            return "";
        }
        return json::parse(r->body).value("code", "");
    }
    // Steps the engine until n answers have arrived since the test began. The count is never set
    // back, so a second request is awaited with 2, not 1.
    bool announced(int n) {
        return run([&] { return listener_.count >= n; });
    }

    // Declared before wx_, so it is built first and destroyed last: the server that was handed it
    // never outlives it.
    standins::PaymentStandIn payments_;
    std::unique_ptr<standins::StandInServer> wx_;
    Share* share_ = nullptr;
    CodeListener listener_;
};

TEST_F(WxCode, ACodeBecomesTheTokenAnnouncedWithoutLoggingTheCode) {
    const std::string code = codeFor("alice");
    ASSERT_FALSE(code.empty());
    share_->getToken(code);
    ASSERT_TRUE(announced(1));
    EXPECT_EQ(listener_.params, 1u) << "the answer is the single parameter";
    EXPECT_TRUE(listener_.last.isSuccess);
    EXPECT_EQ(listener_.last.openid, standins::StandInServer::openIdOf("alice"));
    EXPECT_FALSE(listener_.last.access_token.empty());
    EXPECT_TRUE(log_.contains("登录>>>"));
    for (const auto& r : log_.records()) {
        EXPECT_EQ(r.line.find(code), std::string::npos) << "logged: " << r.line;
        // The token must be non-empty for this check to mean anything, since an empty string is
        // found at position 0 of any line.
        EXPECT_EQ(r.line.find(listener_.last.access_token), std::string::npos) << "logged: " << r.line;
        EXPECT_EQ(r.line.find("wx-test-secret"), std::string::npos) << "logged: " << r.line;
    }

    // A code is good for one exchange: WeChat answers its error, and the request still succeeded.
    share_->getToken(code);
    ASSERT_TRUE(announced(2));
    // isSuccess speaks for the HTTP exchange alone; a refused code shows in errcode. The listener
    // copies the whole model, so the first answer's token cannot linger in last.
    EXPECT_TRUE(listener_.last.isSuccess);
    EXPECT_EQ(listener_.last.errcode, 40029);
    EXPECT_TRUE(listener_.last.access_token.empty());
}

TEST_F(WxCode, AFailedRequestAnnouncesFailureAndAnUnreadableBodyNothing) {
    // A loopback server stands in for a platform that answers badly.
    engine().settings().set("wx.apiUrl", server().url());
    server().on("/sns/oauth2/access_token", [](const nettest::Seen&) { return nettest::Reply{502, "bad gateway", false}; });
    share_->getToken("c1");
    ASSERT_TRUE(announced(1));
    EXPECT_FALSE(listener_.last.isSuccess);
    EXPECT_TRUE(listener_.last.openid.empty());
    EXPECT_EQ(seenLast("/sns/oauth2/access_token").method, "GET");

    server().on("/sns/oauth2/access_token", [](const nettest::Seen&) { return nettest::Reply{200, "<html>oops</html>", false}; });
    share_->getToken("c2");
    // No announcement can be waited for here, so the requests are run out first; a count still at
    // 1 then means silence, not an answer on its way.
    settle();
    EXPECT_EQ(listener_.count, 1) << "a body that does not parse is not announced";
    EXPECT_TRUE(log_.contains("answer not readable"));
}

}  // namespace
}  // namespace sharetest
