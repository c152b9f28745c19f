// A cash-out as a player and an operator live it, against the real game server in-process with
// its WeChat and payment stand-ins (as `shoplink-server` runs them): the operator credits the
// player with `wallet credit`, the player binds WeChat from the withdraw panel, applies for 0.3,
// sees it under review, the operator approves it with `withdrawals approve`, the payout worker
// pays it and the history shows it paid. Pictures of the panel before and after and of the
// history (and of the panel before the bind) go to SHOPLINK_SCREENSHOT_DIR (cashout_<step>.png)
// for a person to look at.

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/net/Http.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cashout/Panel_WithDraw.h"
#include "game/data/CommDataManager.h"
#include "game/net/CommHttpDataManager.h"
#include "server/cli/CashOut.h"
#include "server/cli/Cli.h"
#include "server/service/Payout.h"
#include "tests/apps/flow/WalkFixture.h"
#include "tests/server/ServerTestKit.h"

#ifndef SHOPLINK_SCREENSHOT_DIR
#define SHOPLINK_SCREENSHOT_DIR "screenshots"
#endif

namespace {

namespace cli = server::cli;
using walk::FindActive;

class CashOutWalk : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.surfaceWidth = 540;  // a phone's logical size
        c.surfaceHeight = 960;
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        // The program's cash-out set-up: stand-ins on a loopback port, every application waits
        // for the operator, no worker thread (the test runs the payout rounds itself).
        cli::CashOutSettings cash;
        cash.wx.appId = "wx-test-app";
        cash.wx.appSecret = "wx-test-secret";
        cash.options.payInlineUpTo = -1;
        cash.worker = false;
        std::ostringstream err;
        cash_ = cli::CashOut::create(cash, 0, true, err);
        ASSERT_NE(cash_, nullptr) << err.str();
        store_ = srvtest::openStore(dir_.path);
        services_ = std::make_unique<srvtest::svc::Services>(*store_, clock_, srvtest::svc::ServiceOptions{},
                                                             cash_->verifier());
        ASSERT_TRUE(services_->config.seed(srvtest::svc::shippedSeeds()).ok());
        cash_->attach(*store_, clock_, services_->options());
        srvtest::sh::HttpConfig config;
        config.apps = srvtest::testApps();
        config.limits.workers = 2;
        config.extraRoutes.push_back(
            [this](httplib::Server& s, const srvtest::sh::Api& api) { cash_->installRoutes(s, api); });
        server_ = std::make_unique<srvtest::sh::GameServer>(*services_, config, nullptr);
        const int port = server_->start();
        const std::string standIns = "http://127.0.0.1:" + std::to_string(cash_->standInPort());

        EngineTest::SetUp();
        engine::Settings& s = engine().settings();
        walk::PointAtServer(s, port);
        s.set("sys.1.wxAPPID", "wx-test-app");
        s.set("sys.1.wxAPPSecret", "wx-test-secret");
        s.set("wx.apiUrl", standIns);
        s.set("device.checkUrl", standIns);
        s.set("host.wxAccount", "alice");
        s.set("host.udd", "did-walk-1");
        s.set("server.timeout", 60.0);
        shoplink::startGame(engine());
        engine().stepFrames(2);
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
        if (server_) server_->stop();
        if (cash_) cash_->stop();
    }

    Scene_Loading* Loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* MainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    Panel_WithDraw* Panel() { return dynamic_cast<Panel_WithDraw*>(PanelMgr::Instance().Find(PanelName::Panel_WithDraw)); }
    // Frames until done() holds; between frames the game's sockets are waited on, not a timer.
    bool RunUntil(const std::function<bool()>& done, int frames = 1200) {
        for (int i = 0; i < frames && !done(); ++i) {
            engine().http().waitForActivity(engine().http().pending() > 0 ? 50 : 2);
            engine().stepFrames(1);
        }
        return done();
    }
    bool Settled() { return engine().http().pending() == 0; }
    // Taps the active control of that name: in the open withdraw panel when there is one.
    void Tap(std::string_view name) {
        engine::Node* n = Panel() ? FindActive(&Panel()->node(), name) : nullptr;
        if (!n) n = FindActive(&engine().scene(), name);
        if (!n) n = FindActive(&engine().persistentRoot(), name);
        ASSERT_NE(n, nullptr) << "nothing active to tap named " << name;
        walk::TapCentre(engine(), n);
    }
    std::string TextIn(std::string_view name) {
        engine::Node* n = Panel() ? FindActive(&Panel()->node(), name) : nullptr;
        auto* t = n ? n->getComponent<engine::ui::Text>() : nullptr;
        return t ? t->text() : "<no text " + std::string(name) + ">";
    }
    // Writes cashout_<name>.png; a blank or failed picture fails the test.
    void Shot(const std::string& name) {
        const std::filesystem::path dir = SHOPLINK_SCREENSHOT_DIR;
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / ("cashout_" + name + ".png");
        std::filesystem::remove(file);
        ASSERT_TRUE(engine().screenshot(file.string())) << name;
        EXPECT_GT(std::filesystem::file_size(file), 20000u) << name << " looks empty";
    }
    // The operator's command line, on the running server's cash-out side.
    std::string Operator(std::vector<std::string> words) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::withdrawalsCommand(words, *cash_, out, err), 0) << err.str();
        return out.str();
    }
    struct Row {
        std::string money;
        std::string state;
    };
    std::vector<Row> History() {
        std::vector<Row> rows;
        if (!Panel()) return rows;
        for (auto& r : Panel()->history().rows()) {
            auto* money = r->find("Image/HisMoney")->getComponent<engine::ui::Text>();
            auto* state = r->find("Image/StateImg")->getComponent<engine::ui::Image>();
            rows.push_back({money->text(), state->sprite().path});
        }
        return rows;
    }
    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const engine::LogRecord& r : log_.records())
            if (auto at = r.line.find("toast: "); at != std::string::npos) out.push_back(r.line.substr(at + 7));
        return out;
    }

    srvtest::TempDir dir_;
    srvtest::svc::ManualClock clock_{srvtest::kStart};
    std::unique_ptr<cli::CashOut> cash_;
    std::unique_ptr<srvtest::st::Store> store_;
    std::unique_ptr<srvtest::svc::Services> services_;
    std::unique_ptr<srvtest::sh::GameServer> server_;
};

TEST_F(CashOutWalk, ABoundPlayerCashesOutAndTheOperatorPaysIt) {
    ASSERT_TRUE(RunUntil([&] { return Loading() && Loading()->Vc && Loading()->Vc->activeInHierarchy(); }));
    Tap("Btn_Go");
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr && Settled(); }));
    const int player = CommHttpDataManager::Instance().getUserInfo().ID;
    ASSERT_GT(player, 0);

    // The operator funds the player through the program's own command.
    {
        std::istringstream in;
        std::ostringstream out, err;
        ASSERT_EQ(cli::run({"--data-dir", dir_.path.string(), "wallet", "credit", std::to_string(player), "5",
                            "test_credit", "--ref", "walk-fund-1"},
                           in, out, err),
                  0)
            << err.str();
    }

    // Unbound, the panel offers the WeChat login; the bind brings the account's name, picture
    // and the balance the server holds.
    Tap("Btn_WithDraw");
    ASSERT_TRUE(RunUntil([&] { return Panel() != nullptr && Settled(); }));
    engine().step(0.6);
    ASSERT_NE(FindActive(&Panel()->node(), "Btn_wxLogin"), nullptr);
    EXPECT_EQ(FindActive(&Panel()->node(), "WxInfo"), nullptr);
    Shot("withdraw_unbound");
    Tap("Btn_wxLogin");
    ASSERT_TRUE(RunUntil([&] { return FindActive(&Panel()->node(), "WxInfo") != nullptr && Settled(); }));
    const CommLoginResponse bound = CommHttpDataManager::Instance().getUserInfo();
    EXPECT_EQ(bound.ID, player);
    EXPECT_EQ(bound.openid, server::standins::StandInServer::openIdOf("alice"));
    EXPECT_EQ(TextIn("WxName"), "alice");
    EXPECT_EQ(TextIn("TotalMoney"), "5.00");
    EXPECT_EQ(MainScene()->mHomeMoney->text(), "5.00元") << "the shop screen behind shows it too";
    auto* head = FindActive(&Panel()->node(), "WxHead")->getComponent<engine::ui::Image>();
    ASSERT_TRUE(RunUntil([&] { return head->sprite().texture != nullptr && head->sprite().path.empty(); }, 200))
        << "the WeChat picture replaces the default";
    ASSERT_FALSE(Panel()->tiers().items().empty());
    EXPECT_EQ(Panel()->selectIndex, 0) << "the first tier, 0.3";
    Shot("withdraw_before");

    Tap("Btn_wd");
    ASSERT_TRUE(RunUntil([&] { return !History().empty() && Settled(); }));
    ASSERT_FALSE(Toasts().empty());
    EXPECT_EQ(Toasts().back(), "申请成功");
    EXPECT_EQ(TextIn("TotalMoney"), "4.70");
    EXPECT_EQ(History().front().money, "-0.3元");
    EXPECT_EQ(History().front().state, "Texture/Ui/wd_ing");
    EXPECT_EQ(services_->wallet.state(player).value.balance, 470 * (srvtest::kYuan / 100)) << "debited at once";
    Shot("withdraw_after");
    Tap("Btn_his");
    engine().step(0.3);
    Shot("history_under_review");

    // The operator sees the open application, approves it, and a payout round pays it.
    const std::string open = Operator({"withdrawals", "list"});
    auto listed = nlohmann::json::parse(open.substr(0, open.find('\n')));
    EXPECT_EQ(listed.at("user_id"), player);
    EXPECT_EQ(listed.at("amount"), "0.3");
    EXPECT_EQ(listed.at("status"), 1);
    const std::int64_t id = listed.at("id");
    EXPECT_NE(Operator({"withdrawals", "approve", std::to_string(id)}).find("approved"), std::string::npos);
    server::service::PayoutWorker worker(cash_->withdrawals(), cash_->withdrawals().gateway(), "walk");
    EXPECT_EQ(worker.runOnce().paid, 1);
    EXPECT_EQ(worker.runOnce().claimed, 0) << "paid once";

    // The player looks again: the row is paid, the balance stays debited.
    Tap("Btn_hide_his");
    Tap("Btn_Close");
    // After a cash-out the close may first show an interstitial; the player closes it.
    ASSERT_TRUE(RunUntil([&] {
        if (auto* ad = engine().service<SimulatedAdSdk>().screen(); ad && ad->closeOffered()) ad->close();
        return Panel() == nullptr;
    }));
    Tap("Btn_WithDraw");
    ASSERT_TRUE(RunUntil([&] { return Panel() != nullptr && !History().empty() && Settled(); }));
    EXPECT_EQ(History().front().state, "Texture/Ui/wd_success");
    EXPECT_EQ(TextIn("TotalMoney"), "4.70");
    engine().step(0.6);
    Tap("Btn_his");
    engine().step(0.3);
    Shot("history_paid");
    auto books = services_->wallet.audit();
    ASSERT_TRUE(books.ok());
    EXPECT_TRUE(books.value.empty()) << "every balance is its ledger";
}

}  // namespace
