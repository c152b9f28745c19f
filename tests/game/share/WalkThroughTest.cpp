// Two players on one real game server: the first shares its invitation link, the second opens
// the landing page, installs, becomes the apprentice through install attribution and watches
// videos; the first then sees the contribution, the day's ranking and a task ready to withdraw.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/Wiring.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/LocalStore.h"
#include "game/data/MainData.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpClient.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpClient.h"
#include "game/net/ShareHttp.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/Panel_Share.h"
#include "game/share/ShareApi.h"
#include "game/share/ShareUtil.h"
#include "tests/server/invite/InviteFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using M = NewShareDataManger;
using Json = nlohmann::json;

class WalkThrough : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        WireGame();  // the hooks a reset cleared: the login's invitation step among them
        rig_ = std::make_unique<invtest::InviteRig>();
        // One task: 30 contribution coins for 0.3 yuan, once a day.
        Json cfg = Json::parse(rig_->services->config.get("config").value);
        cfg["share_witharaw_class"] = Json::parse(R"([{"share_withdraw_cost":30,"share_withdraw_cash":0.3,"share_withdraw_limitDaily":1}])");
        auto set = rig_->services->config.set("config", cfg.dump());
        if (!set.ok()) throw std::runtime_error("configuration refused: " + set.message);
        EngineTest::SetUp();
        const std::string url = "http://127.0.0.1:" + std::to_string(rig_->port);
        auto& s = engine().settings();
        s.set("server.url", url);
        s.set("sys.1.link", url);  // our server serves the landing pages
        s.set("sys.1.debugKey", srvtest::kTestKey);
        s.set("sys.1.releaseKey", srvtest::kTestKey);
        s.set("sys.1.iv", srvtest::kIv);
        s.set("app.version", "1.0.0");
        SysConfig::Reset();
        engine::Node& n = engine().createNode("Main");
        n.addComponent<MainData>();
        n.addComponent<SdkData>();
        n.addComponent<CommHttpClient>();
        n.addComponent<WithDrawHttpClient>();
        n.addComponent<HttpWithdrawal>();
        n.addComponent<ShareHttpClient>();
        n.addComponent<ShareHttp>();
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        WidgetReaders::EnsureRegistered(engine().resources());
        engine().stepFrames(1);
        savedWdConfig_ = WithDrawManager::loadWdConfig;
        WithDrawManager::loadWdConfig = [](std::function<void()> done) {
            if (done) done();
        };
    }
    void TearDown() override {
        WithDrawManager::loadWdConfig = savedWdConfig_;
        Singletons::resetAll();
        EngineTest::TearDown();
        rig_.reset();
    }
    bool run(const std::function<bool()>& done) {
        for (int i = 0; i < 1500; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(20);
            engine().stepFrames(1);
        }
        return done();
    }
    void settle() {
        run([this] { return engine().http().pending() == 0; });
        engine().stepFrames(1);
    }
    // The game logs in as the account of `device`.
    void loginAs(const std::string& device) {
        engine().settings().set("device.id", device);
        bool answered = false, ok = false;
        CommHttpManager::Instance().login([&](bool success, std::optional<CommLoginResponse>) {
            answered = true;
            ok = success;
        });
        ASSERT_TRUE(run([&] { return answered; }));
        ASSERT_TRUE(ok);
        bool configured = false;
        CommHttpManager::Instance().getConfig("config", [&] { configured = true; });
        ASSERT_TRUE(run([&] { return configured; }));
        settle();
    }
    void name(int user, const std::string& n) {
        rig_->store->write([&](srvtest::st::Queries& q) { q.bindOpenId(user, {"open-" + n, "", n, ""}, srvtest::kStart); });
    }

    std::unique_ptr<invtest::InviteRig> rig_;
    std::function<void(std::function<void()>)> savedWdConfig_;
};

TEST_F(WalkThrough, AnInvitedFriendsVideosReachTheMaster) {
    // The master plays first and shares its link.
    loginAs("master-device");
    const int master = CommHttpDataManager::Instance().getUserInfo().ID;
    ASSERT_GT(master, 0);
    name(master, "师傅");
    const std::string link = ShareLinks::InviteUrl();
    ASSERT_TRUE(link.ends_with("/marketoria/?userId=" + std::to_string(master))) << link;

    // The friend opens the link in a browser on the same network, then installs the game.
    httplib::Client browser("127.0.0.1", rig_->port);
    auto page = browser.Get(link.substr(link.find("/marketoria/")).c_str());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("师傅"), std::string::npos);

    LocalStore::deleteAll();  // a fresh install
    M::Reset();
    loginAs("friend-device");
    const int apprentice = CommHttpDataManager::Instance().getUserInfo().ID;
    ASSERT_NE(apprentice, master);
    name(apprentice, "小徒弟");
    ASSERT_TRUE(run([&] { return M::AllDisipleData.master_id == master; })) << "bound through install attribution";

    // Three rewarded videos the server confirmed, each reported to the master.
    // A video lasts half a minute: each report carries its own time, which keys it on the server.
    auto clock = TimeUtils::Now();
    TimeUtils::SetNowSource([&clock] { return clock; });
    for (int i = 0; i < 3; ++i) {
        clock += std::chrono::seconds(30);
        rig_->confirmVideos(apprentice, 1);
        M::AddLookRvCount();
        settle();
    }
    EXPECT_EQ(rig_->booked(apprentice, master, srvtest::st::ContributionKind::Apprentice), 3);

    // The master comes back: the contribution, the ranking, and a task that can be taken.
    LocalStore::deleteAll();
    M::Reset();
    loginAs("master-device");
    ASSERT_TRUE(run([&] { return M::GetContributionCoin() == 30; })) << M::GetContributionCoin();
    ASSERT_TRUE(run([&] { return M::AllDisipleData.list.size() == 1; }));
    EXPECT_EQ(M::AllDisipleData.list[0].name, "小徒弟");
    EXPECT_EQ(M::AllDisipleData.list[0].total_contribution_val, 30);

    Panel_Share::LoadSharePanel();
    auto* panel = static_cast<Panel_Share*>(nullptr);
    ASSERT_TRUE(run([&] {
        panel = dynamic_cast<Panel_Share*>(PanelMgr::Instance().Find(PanelName::Panel_Share));
        return panel && panel->WxContent && panel->WxContent->childCount() == 4 && engine().http().pending() == 0;
    }));
    engine().step(0.6);
    engine::Node* task = panel->WithdrawTaskContent->find("0");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->find("TaskOk")->activeSelf());
    EXPECT_FALSE(task->find("TaskGo")->activeSelf());

    std::optional<protocol::ContributionRankingList> ranking;
    ShareApi::GetRanking(srvtest::svc::Invites::dayText(rig_->invites->serverDay(rig_->clock.now())),
                         [&](bool ok, std::optional<protocol::ContributionRankingList> r) {
                             if (ok) ranking = r.value_or(protocol::ContributionRankingList{});
                         });
    ASSERT_TRUE(run([&] { return ranking.has_value(); }));
    ASSERT_EQ(ranking->list.size(), 1u);
    EXPECT_EQ(ranking->list[0].name, "小徒弟");
    EXPECT_EQ(ranking->list[0].contribution, 30);
    panel->ShowRanking(*ranking);
    engine().step(0.3);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(engine().screenshot("screenshots/share_walkthrough_ranking.png"));
}

}  // namespace
