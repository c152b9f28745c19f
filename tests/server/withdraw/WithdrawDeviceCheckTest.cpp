// The device check that guards withdrawals, against the device-fingerprint stand-in over HTTP:
// an application pays only when the device the account reported passes; an abnormal device,
// none reported or an unreachable service refuse it as black-listed, before any money moves.

#include <gtest/gtest.h>

#include "server/service/WithdrawDeviceCheck.h"
#include "server/standins/StandInServer.h"
#include "tests/server/withdraw/WithdrawFixture.h"
#include "tests/support/Loopback.h"

namespace wdtest {
namespace {

class DeviceGuard : public WithdrawFixture {
protected:
    void SetUp() override {
        WithdrawFixture::SetUp();
        server::standins::WxSettings wx;
        wx.abnormalDevices = {"did-farm-1"};
        standIns_ = std::make_unique<server::standins::StandInServer>(wx, payments);
        standIns_->start(0);
        setTiers({{"0.3", 5}, {"1", -1}});
    }
    void TearDown() override { standIns_->stop(); }

    // A funded, bound player whose client reported this anti-fraud device id ("" = none).
    Player reported(const std::string& device, const std::string& did) {
        Player p = player(device, 10 * kYuan);
        if (!did.empty()) {
            server::store::UserReport r;
            r.did = did;
            auto done = services->accounts.report(p.caller(), r);
            EXPECT_TRUE(done.ok()) << done.status.message;
        }
        return p;
    }

    std::unique_ptr<server::standins::StandInServer> standIns_;
};

TEST_F(DeviceGuard, OnlyAReportedNormalDeviceCashesOut) {
    server::service::HttpDeviceCheck live(standIns_->baseUrl(), "com.shoplink.game", 2000);
    server::service::HttpDeviceCheck down("http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()),
                                          "com.shoplink.game", 2000);
    struct Case {
        const char* device;
        const char* did;
        const server::service::DeviceCheck* check;
        bool paid;
    } cases[] = {
        {"phone-ok", "did-ok-1", &live, true},
        {"phone-farm", "did-farm-1", &live, false},
        {"phone-silent", "", &live, false},
        {"phone-offline", "did-ok-2", &down, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        withdrawals->requireDeviceCheck(c.check);
        Player p = reported(c.device, c.did);
        auto a = apply(p, "0.3", kStart + 1);
        ASSERT_TRUE(a.ok()) << a.status.message;
        if (c.paid) {
            EXPECT_EQ(a.value.code, svc::wdcode::kOk);
            EXPECT_EQ(balance(p), 10 * kYuan - 3 * kYuan / 10);
        } else {
            EXPECT_EQ(a.value.code, svc::wdcode::kBlackListed);
            EXPECT_EQ(a.value.msg, "检测到您是不合法用户不允许提现");
            EXPECT_EQ(a.value.id, 0) << "nothing recorded";
            EXPECT_EQ(balance(p), 10 * kYuan) << "nothing debited";
        }
    }
    expectBooksBalance();
}

TEST_F(DeviceGuard, WithoutARequiredCheckTheDeviceIsNotAsked) {
    Player p = reported("phone-farm-2", "did-farm-1");
    auto a = apply(p, "0.3", kStart + 1);
    ASSERT_TRUE(a.ok()) << a.status.message;
    EXPECT_EQ(a.value.code, svc::wdcode::kOk);
}

// Stand-ins stopped right after they started stop: the library drops a stop that comes before
// its accept loop runs, and a test that never calls them stops them at once.
TEST_F(DeviceGuard, StandInsStoppedRightAfterTheyStartStop) {
    for (int i = 0; i < 50; ++i) {
        server::standins::StandInServer s(server::standins::WxSettings{}, payments);
        ASSERT_GT(s.start(0), 0);
        s.stop();
    }
}

}  // namespace
}  // namespace wdtest
