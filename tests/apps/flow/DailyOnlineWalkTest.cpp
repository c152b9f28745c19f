// The daily rewards against the real game server (reward routes on, the ad network's signed
// confirmations sent by the test as the network would): a player signs in with the big reward,
// claims the piggy bank on the next server day, spins the lottery once, and quits; the lottery
// record saved at the quit is what the next start reads from the server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "apps/shoplink/GameStart.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/dialogs/daily/Panel_Signin.h"
#include "game/dialogs/daily/Panel_ccg.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/Panel_Lottery.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/ads/AdManager.h"
#include "game/standins/ads/AdScreenView.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "tests/apps/flow/WalkFixture.h"
#include "tests/server/rewards/RewardFixture.h"
#include "tests/support/EngineFixture.h"

#ifndef SHOPLINK_SCREENSHOT_DIR
#define SHOPLINK_SCREENSHOT_DIR "screenshots"
#endif

namespace {

class DailyOnlineWalk : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.drawFrames = true;  // for the pictures; a phone's logical size keeps frames cheap
        c.surfaceWidth = 540;
        c.surfaceHeight = 960;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        rig_ = std::make_unique<rwtest::RewardRig>([](server::service::RewardOptions& o) { o.testMode = true; });
        rig_->setConfig("config", [](nlohmann::json& j) {
            j["lcukLottery_show"] = true;
            j["lcukLottery_maxNum"] = 3;
        });
        EngineTest::SetUp();
        launch();
    }
    void TearDown() override {
        for (const auto& r : log_.records()) EXPECT_NE(r.level, engine::LogLevel::Error) << r.line;
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
        rig_.reset();
    }
    void launch() {
        engine::Settings& s = engine().settings();
        walk::PointAtServer(s, rig_->port);
        s.set("ads.sim.fill_rate", 1.0);
        s.set("ads.sim.load_latency", 0.2);
        s.set("ads.sim.video_seconds", 2.0);
        s.set("ads.sim.late_reward_rate", 0.0);
        s.set("lottery.quitSaveWait", 10.0);
        shoplink::startGame(engine());
        engine().stepFrames(2);
    }
    // The program again on the same data directory, a server day later on both clocks.
    void NextDay() {
        Singletons::resetAll();
        engine_.reset();
        Singletons::resetAll();
        rig_->clock.advance(24 * 3600);
        const auto at = std::chrono::system_clock::now() + std::chrono::hours(24);
        TimeUtils::SetNowSource([at] { return at; });
        engine_ = std::make_unique<engine::Engine>(makeConfig());
        // Each start of the program draws other impression ids, as separate runs would.
        engine().random().seed(1000 + ++starts_);
        launch();
    }
    int starts_ = 0;

    Scene_Loading* Loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* MainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    bool ConsentShown() { return Loading() && Loading()->Vc && Loading()->Vc->activeInHierarchy(); }
    static PanelBase* Open(PanelName name) { return PanelMgr::Instance().Find(name); }
    bool RunUntil(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames && !done(); ++i) {
            engine().http().waitForActivity(2);
            engine().stepFrames(1);
        }
        return done();
    }
    void ToMain() {
        ASSERT_TRUE(RunUntil([&] { return ConsentShown() || MainScene(); }));
        if (ConsentShown()) Loading()->OnClick(*Loading()->Vc->findInChildren("Btn_Go"));
        ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; }));
        ASSERT_FALSE(OfflineManager::Instance().isOffLine());
    }
    static void Click(PanelBase& p, const char* name) {
        engine::Node* n = p.node().findInChildren(name);
        ASSERT_NE(n, nullptr) << name;
        p.OnClick(*n);
    }
    int64_t UserId() { return CommHttpDataManager::Instance().getUserInfo().ID; }
    std::string Balance() { return CommDataManager::Instance().getCurrentMoney().format(2); }
    Decimal ServerMoney() { return Decimal::fromUnits(rig_->balance(UserId())); }
    std::string ServerBalance() { return ServerMoney().format(2); }
    // The start-up's own requests answered (the new player's gift among them).
    void Settle() { RunUntil([&] { return engine().http().pending() == 0; }, 600); }
    // Envelopes the level flow offers on the way are not part of this walk.
    void DismissRedBag() {
        if (PanelBase* bag = Open(PanelName::Panel_RedBag)) bag->Close();
    }
    // Plays the video that is showing to its reward, lets the network confirm the impression to
    // the server, then closes the video as the player would.
    void WatchVideoConfirmed(const char* revenue) {
        const std::string before = WithDrawManager::Instance().uuId;
        ASSERT_TRUE(RunUntil([&] { return !WithDrawManager::Instance().uuId.empty() && WithDrawManager::Instance().uuId != before; }));
        ASSERT_EQ(rig_->network().send(rig_->impression(WithDrawManager::Instance().uuId, static_cast<int>(UserId()), revenue)), 200);
        SimulatedAdSdk& sdk = engine().service<SimulatedAdSdk>();
        ASSERT_TRUE(RunUntil([&] { return sdk.screen() && sdk.screen()->closeOffered(); }));
        sdk.screen()->close();
    }
    void Shot(const std::string& name) {
        std::filesystem::create_directories(SHOPLINK_SCREENSHOT_DIR);
        EXPECT_TRUE(engine().screenshot((std::filesystem::path(SHOPLINK_SCREENSHOT_DIR) / ("daily_online_" + name + ".png")).string()));
    }

    // The game's last log lines, for a failure's message.
    std::string Tail() {
        std::string out;
        const auto& r = log_.records();
        for (std::size_t i = r.size() > 30 ? r.size() - 30 : 0; i < r.size(); ++i) out += "\n  " + r[i].line;
        return out;
    }

    std::unique_ptr<rwtest::RewardRig> rig_;
};

TEST_F(DailyOnlineWalk, SignInPiggyBankNextDayAndOneSpinAllPaidByTheServer) {
    ToMain();
    ASSERT_TRUE(LotteryManager::Instance().loaded());
    Settle();
    EXPECT_FALSE(LotteryManager::Instance().lotteryData.first_Login_game) << "the first main screen ends the first game";

    // Day 1: the big sign-in reward behind a rewarded video.
    ASSERT_TRUE(RunUntil([&] { return AdManager::Instance().hasRewardAd(); }));
    PanelBase* signin = PanelMgr::Instance().ShowPanel(PanelName::Panel_Signin);
    ASSERT_NE(signin, nullptr);
    const Decimal start = ServerMoney();
    Click(*signin, "Btn_big");
    WatchVideoConfirmed("0.6");
    ASSERT_TRUE(RunUntil([&] { return !Open(PanelName::Panel_Signin); })) << Tail();
    EXPECT_EQ(ServerMoney() - start, Decimal::parse("0.30").value()) << "half the reported revenue, the server's table";
    EXPECT_EQ(Balance(), ServerBalance());
    const int piggy = WdData::Instance().info()->today_reward_value;
    EXPECT_GT(piggy, 0) << "the paid video fills today's piggy bank";

    // Day 2: the piggy bank is queued at the main screen and pays yesterday's coins once.
    Settle();  // the withdrawal record's upload
    NextDay();
    ToMain();
    ASSERT_EQ(WdData::Instance().info()->yesterday_reward_value, piggy);
    const Decimal beforePiggy = ServerMoney();
    ASSERT_TRUE(RunUntil([&] { return DismissRedBag(), Open(PanelName::Panel_ccg) != nullptr; })) << Tail();
    engine().step(0.6);
    Shot("ccg");
    Click(*Open(PanelName::Panel_ccg), "Btn_get");
    ASSERT_TRUE(RunUntil([&] { return !Open(PanelName::Panel_ccg); }));
    const std::string afterPiggy = Balance();
    // The server pays what its own record of yesterday's rewards allows, at most the ask; it
    // counts them as the game does, so it pays what the piggy bank showed.
    EXPECT_EQ(ServerMoney() - beforePiggy, WithDrawManager::coinToMoney(piggy));
    EXPECT_EQ(WdData::Instance().info()->yesterday_reward_value, 0);
    EXPECT_EQ(ServerBalance(), afterPiggy);
    std::optional<bool> second;
    CommHttpManager::Instance().getServerReward("4", 1, [&](bool ok, auto data) { second = ok && data && data->isValid; },
                                                WithDrawManager::coinToMoney(piggy));
    ASSERT_TRUE(RunUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(*second) << "a second claim the same server day pays nothing";
    EXPECT_EQ(ServerBalance(), afterPiggy);

    // The lottery opens by itself after the piggy bank. The free first spin rides on an
    // impression already paid, which the server refuses; the next spin goes behind a video.
    ASSERT_TRUE(RunUntil([&] { return DismissRedBag(), Open(PanelName::Panel_Lottery) != nullptr; })) << Tail();
    auto* lottery = static_cast<Panel_Lottery*>(Open(PanelName::Panel_Lottery));
    engine().step(2.2);
    Click(*lottery, "Btn_yj");
    ASSERT_TRUE(RunUntil([&] { return !lottery->spinRunning(); }));
    EXPECT_EQ(LotteryManager::Instance().lotteryData.today_usage_num, 0);
    ASSERT_TRUE(RunUntil([&] { return AdManager::Instance().hasRewardAd(); }));
    Click(*lottery, "Btn_yj");
    WatchVideoConfirmed("0.2");
    ASSERT_TRUE(RunUntil([&] { return lottery->node().findInChildren("RedOpen")->activeSelf(); }));
    int red = 0;
    for (ScollToDraw* r : lottery->reels) red += r->CentreSymbol() == ScollToDraw::kRedPicture;
    EXPECT_EQ(red, lottery->tier());
    EXPECT_EQ(lottery->coupons(), 1000) << "0.10 yuan is 1000 coupons";
    Shot("lottery_reward");
    Click(*lottery, "Btn_Open_Close");
    EXPECT_EQ(Balance(), ServerBalance());
    EXPECT_EQ(LotteryManager::Instance().lotteryData.today_usage_num, 1);

    // A change made after the spin's save reaches the server only through the quit's save.
    LotteryManager::Instance().lotteryData.total_usage_num = 41;
    engine().quit();
    NextDay();
    ToMain();
    EXPECT_EQ(LotteryManager::Instance().lotteryData.total_usage_num, 41) << "the record the quit saved";
    EXPECT_EQ(LotteryManager::Instance().lotteryData.today_usage_num, 0) << "a new day";
}

}  // namespace
