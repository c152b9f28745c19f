// Red envelopes as a player lives them, against the real game server in-process with its reward
// routes, and the simulated ad network confirming each rewarded impression server to server:
// the new user's gift at the first level, a level won, the level-pass envelope opened behind a
// rewarded video, the balance grown by what the server paid, and the same balance after a
// restart. Pictures of the envelopes go to SHOPLINK_SCREENSHOT_DIR (redbag_<step>.png).

#include <chrono>
#include <filesystem>

#include "engine/net/Http.h"
#include "engine/ui/Text.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/dialogs/redbag/Panel_RedBag.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"
#include "tests/apps/flow/WalkFixture.h"
#include "tests/server/rewards/RewardFixture.h"

#ifndef SHOPLINK_SCREENSHOT_DIR
#define SHOPLINK_SCREENSHOT_DIR "screenshots"
#endif

namespace {

using walk::FindActive;

class RedBagWalk : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.surfaceWidth = 540;
        c.surfaceHeight = 960;
        c.drawFrames = true;
        c.frameStep = 1.0 / 30.0;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        rig_ = std::make_unique<rwtest::RewardRig>([](srvtest::svc::RewardOptions& o) {
            o.testMode = true;       // the debug server kind marks its checks as test impressions
            o.checkWaitMs = 20000;   // the confirmation comes from this process's frame loop
            o.maxWaitingChecks = 4;
        });
        // Every level-pass envelope is offered.
        rig_->setConfig("config", [](srvtest::Json& j) {
            j["pass_rv_show"] = -1;
            j["ad_rv_two"] = true;  // the first envelope too is opened behind a video
        });
        // The game's clock is the server's, so the network's confirmations are not stale.
        TimeUtils::SetNowSource([] { return TimeUtils::DateTime{} + std::chrono::seconds(srvtest::kStart); });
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
        s.set("server.timeout", 60.0);
        s.set("ads.sim.fill_rate", 1.0);
        s.set("ads.sim.load_latency", 0.01);  // the load the desktop build asks for before the login is done before it
        s.set("ads.sim.video_seconds", walk::kVideoSeconds);
        s.set("ads.sim.interstitial_seconds", 1.0);
        s.set("ads.sim.late_reward_rate", 0.0);
        s.set("ads.sim.callback_key_id", rwtest::kKeyId);
        s.set("ads.sim.callback_key", rig_->key);
        s.set("ads.sim.callback_delay", 0.5);
        shoplink::startGame(engine());
        engine().stepFrames(2);
    }
    void Restart() {
        Singletons::resetAll();
        engine_.reset();
        Singletons::resetAll();
        TimeUtils::SetNowSource([] { return TimeUtils::DateTime{} + std::chrono::seconds(srvtest::kStart + 60); });
        engine_ = std::make_unique<engine::Engine>(makeConfig());
        launch();
    }

    Scene_Loading* Loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* MainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    static Panel_RedBag* Bag() { return dynamic_cast<Panel_RedBag*>(PanelMgr::Instance().Find(PanelName::Panel_RedBag)); }
    static PanelBase* Open(PanelName name) { return PanelMgr::Instance().Find(name); }
    bool ConsentShown() { return Loading() && Loading()->Vc && Loading()->Vc->activeInHierarchy(); }
    GameMng& Game() { return GameMng::Instance(); }

    // Frames until done() holds; while a request is out the sockets are waited on first.
    bool RunUntil(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames && !done(); ++i) {
            engine().http().waitForActivity(engine().http().pending() > 0 ? 50 : 1);
            engine().stepFrames(1);
        }
        return done();
    }
    void Tap(std::string_view name, engine::Node* under = nullptr) {
        engine::Node* n = under ? FindActive(under, name) : nullptr;
        if (!under) {
            n = FindActive(&engine().persistentRoot(), name);
            if (!n) n = FindActive(&engine().scene(), name);
        }
        ASSERT_NE(n, nullptr) << "nothing active to tap named " << name;
        walk::TapCentre(engine(), n);
    }
    std::string TextIn(engine::Node* under, std::string_view name) {
        engine::Node* n = FindActive(under, name);
        auto* t = n ? n->getComponent<engine::ui::Text>() : nullptr;
        return t ? t->text() : "<no text " + std::string(name) + ">";
    }
    std::string Balance() {
        return MainScene() && MainScene()->mHomeMoney ? MainScene()->mHomeMoney->text() : "<no balance>";
    }
    std::string ServerBalance(int user) {
        return Decimal::fromUnits(rig_->balance(user)).format(2) + "元";
    }
    // The player closes a full-screen ad as soon as it offers its close button.
    bool CloseOfferedAd() {
        AdScreenView* ad = engine().service<SimulatedAdSdk>().screen();
        if (!ad || !ad->closeOffered()) return false;
        ad->close();
        return true;
    }
    // Interstitials on the way are watched until they may be closed, and closed.
    void ClearAds() {
        RunUntil([&] {
            CloseOfferedAd();
            return engine().service<SimulatedAdSdk>().screen() == nullptr;
        });
        engine().stepFrames(2);
    }
    // The player watches the rewarded video to its end, then closes it.
    bool WatchOfferedAd() {
        engine().step(walk::kVideoSeconds + 0.3);
        return CloseOfferedAd();
    }
    void Shot(const std::string& name) {
        const std::filesystem::path dir = SHOPLINK_SCREENSHOT_DIR;
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / ("redbag_" + name + ".png");
        std::filesystem::remove(file);
        ASSERT_TRUE(engine().screenshot(file.string())) << name;
        EXPECT_GT(std::filesystem::file_size(file), 20000u) << name << " looks empty";
    }

    std::unique_ptr<rwtest::RewardRig> rig_;
};

TEST_F(RedBagWalk, ALevelPassEnvelopeOpenedBehindAVideoPaysWhatTheServerConfirmed) {
    ASSERT_TRUE(RunUntil([&] { return ConsentShown(); })) << "online the bar fills and the consent is asked";
    const int user = CommHttpDataManager::Instance().getUserInfo().ID;
    ASSERT_GT(user, 0);
    Tap("Btn_Go");

    // The first level start asks for the new user's gift; the server pays it once.
    ASSERT_TRUE(RunUntil([&] { return Bag() != nullptr; })) << "the new user's envelope";
    engine().step(0.6);
    ASSERT_TRUE(FindActive(&Bag()->node(), "RedNew"));
    Shot("new_user");
    EXPECT_FALSE(UserNetData::Instance().getUserNetInfo().isNewUser);
    const std::string afterGift = ServerBalance(user);
    EXPECT_EQ(afterGift, "0.30元");
    Tap("Btn_New_Get", &Bag()->node());
    // The withdrawal screen follows it; the player leaves it for now.
    if (RunUntil([&] { return Open(PanelName::Panel_WithDraw) != nullptr; }, 60)) {
        engine().step(0.6);
        Tap("Btn_Close", &Open(PanelName::Panel_WithDraw)->node());
    }
    ASSERT_TRUE(RunUntil([&] { return !Open(PanelName::Panel_WithDraw) && !Bag() && MainScene(); }));
    engine().step(3.0);  // the coins fly to the balance
    EXPECT_EQ(Balance(), afterGift);

    // A won level whose pass count earns the level-pass envelope (after the sign-in of today).
    DataManager::isSignin(true);
    UserNetInfo record = UserNetData::Instance().getUserNetInfo();
    record.passLevel = 1;
    UserNetData::Instance().saveUserInfo(record);
    {
        LevelBot bot(engine());
        const double until = engine().time() + 400;
        while (!(Bag() && Bag()->mRedBagType == Panel_RedBag::RedBag_Pass) && engine().time() < until) {
            if (Bag()) {  // an envelope of the tip bar on the way: not this walk's
                Bag()->Close();
                engine().stepFrames(1);
                continue;
            }
            if (engine().service<SimulatedAdSdk>().screen()) {
                CloseOfferedAd();
                engine().stepFrames(1);
                continue;
            }
            bot.Act();
        }
    }
    ASSERT_NE(Bag(), nullptr) << "the level-pass envelope after the win";
    EXPECT_EQ(Bag()->mRedBagType, Panel_RedBag::RedBag_Pass);
    engine().step(0.6);
    ClearAds();
    Shot("pass_closed");

    const auto paidBefore = rig_->ledger(user).size();
    Tap("Btn_Open", &Bag()->node());
    ASSERT_TRUE(RunUntil([&] { return engine().service<SimulatedAdSdk>().screen() != nullptr; })) << "the video plays";
    ASSERT_TRUE(WatchOfferedAd());
    ASSERT_TRUE(RunUntil([&] { return Bag() && FindActive(&Bag()->node(), "RedOpen"); })) << "the envelope opens";
    engine().step(0.6);
    ClearAds();
    Shot("pass_opened");

    // Paid once, by the server, for the impression the network confirmed.
    const auto ledger = rig_->ledger(user);
    ASSERT_EQ(ledger.size(), paidBefore + 1);
    const std::string paid = ServerBalance(user);
    EXPECT_NE(paid, afterGift);
    EXPECT_EQ(TextIn(&Bag()->node(), "TotalValue"), "总金额:" + paid.substr(0, paid.size() - 3) + "元");
    const auto sent = engine().service<SimulatedAdSdk>().callbacksSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().status, 200);

    Tap(Bag()->mOpenGet->activeSelf() ? "Btn_Open_Close" : "Btn_With_Draw_Close", &Bag()->node());
    RunUntil([&] { return !Bag() && !Open(PanelName::Panel_WithDraw); }, 100);
    engine().step(3.0);  // the coins fly, then the balance rolls up
    EXPECT_EQ(Balance(), paid) << "the main scene shows the balance the server holds";

    Restart();
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; }));
    RunUntil([&] { return engine().http().pending() == 0; });
    engine().step(0.5);
    EXPECT_EQ(Balance(), paid) << "the same balance after a restart";
    EXPECT_EQ(rig_->ledger(user).size(), ledger.size()) << "nothing paid again";
}

TEST_F(RedBagWalk, AnOrdinaryEnvelopeClosedAndOpened) {
    ASSERT_TRUE(RunUntil([&] { return ConsentShown(); }));
    Tap("Btn_Go");
    ASSERT_TRUE(RunUntil([&] { return Bag() != nullptr; })) << "the new user's envelope";
    Tap("Btn_New_Get", &Bag()->node());
    if (RunUntil([&] { return Open(PanelName::Panel_WithDraw) != nullptr; }, 60)) {
        engine().step(0.6);
        Tap("Btn_Close", &Open(PanelName::Panel_WithDraw)->node());
    }
    ASSERT_TRUE(RunUntil([&] { return !Open(PanelName::Panel_WithDraw) && !Bag() && MainScene(); }));

    PanelMgr::Instance().ShowPanel(PanelName::Panel_RedBag, {Panel_RedBag::RedBag_Normal});
    engine().step(3.5);  // the give-up button appears
    ClearAds();
    Shot("normal_closed");
    Tap("RedNormal", &Bag()->node());  // the envelope itself opens it
    ASSERT_TRUE(RunUntil([&] { return engine().service<SimulatedAdSdk>().screen() != nullptr; }));
    ASSERT_TRUE(WatchOfferedAd());
    ASSERT_TRUE(RunUntil([&] { return Bag() && FindActive(&Bag()->node(), "RedOpen"); }));
    engine().step(0.6);
    ClearAds();  // an opened envelope may bring an interstitial
    Shot("normal_opened");
}

}  // namespace
