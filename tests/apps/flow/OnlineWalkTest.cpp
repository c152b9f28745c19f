// The program against the real game server, in-process on a loopback port: a fresh install
// logs in and registers, the next start is the same player, and the balance the server holds
// is the one the shop screen shows.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "apps/shoplink/GameStart.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/SceneMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/DotManager.h"
#include "tests/apps/flow/WalkFixture.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

// Runs the whole game and its server in one process and steps frames until replies have arrived.
// The fixture owns the server rig separately from the engine: SetUp creates it before launch,
// which needs its port, and Restart replaces only the engine, so the accounts and wallet carry
// over to the second start. The test reads the game's state through its singletons, which are
// reset around each engine.
class OnlineWalk : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        rig_ = std::make_unique<srvtest::ServerRig>();
        EngineTest::SetUp();
        launch();
    }
    void TearDown() override {
        // EXPECT rather than ASSERT, so an error in the log fails the test but the clean-up below
        // still runs.
        for (const auto& r : log_.records()) EXPECT_NE(r.level, engine::LogLevel::Error) << r.line;
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
        // The server goes last, so it is still up while the game side is torn down.
        rig_.reset();
    }
    void launch() {
        engine::Settings& s = engine().settings();
        walk::PointAtServer(s, rig_->port);
        s.set("ads.sim.fill_rate", 1.0);
        shoplink::startGame(engine());
        engine().stepFrames(2);
    }
    // The program again on the same data directory, `later` after the first start.
    void Restart(std::chrono::seconds later) {
        Singletons::resetAll();
        engine_.reset();
        Singletons::resetAll();
        // Taken once and captured by value: the second run's clock stands at this instant however
        // many frames pass.
        const auto at = std::chrono::system_clock::now() + later;
        TimeUtils::SetNowSource([at] { return at; });
        engine_ = std::make_unique<engine::Engine>(makeConfig());
        launch();
    }

    // Null whenever another scene is current, so the result also tells which scene is showing.
    Scene_Loading* Loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* MainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    bool ConsentShown() { return Loading() && Loading()->Vc && Loading()->Vc->activeInHierarchy(); }
    // Frames until done() holds; between frames the game's sockets are waited on, not a timer.
    bool RunUntil(const std::function<bool()>& done, int frames = 1200) {
        for (int i = 0; i < frames && !done(); ++i) {
            engine().http().waitForActivity(2);
            engine().stepFrames(1);
        }
        // Asked once more after the last frame, so a condition met on that frame counts; done()
        // must therefore bear repeated calls.
        return done();
    }
    void Tap(std::string_view name) {
        engine::Node* n = engine().scene().findInChildren(name);
        // A failed ASSERT leaves only this helper; the test body goes on.
        ASSERT_NE(n, nullptr) << name;
        walk::TapCentre(engine(), n);
    }
    bool Sent(std::string_view event) {
        for (const auto& e : DotManager::Instance().sentEvents())
            if (e.name == event) return true;
        return false;
    }
    std::string Balance() {
        // The placeholder makes a comparison fail with readable text instead of following a null
        // pointer.
        return MainScene() && MainScene()->mHomeMoney ? MainScene()->mHomeMoney->text() : "<no balance>";
    }

    std::unique_ptr<srvtest::ServerRig> rig_;
};

TEST_F(OnlineWalk, AFreshInstallRegistersAndTheNextStartIsTheSamePlayerWithTheServersBalance) {
    ASSERT_TRUE(RunUntil([&] { return ConsentShown(); })) << "online the bar fills and the consent is asked";
    EXPECT_FALSE(OfflineManager::Instance().isOffLine());
    // A copy, because Restart resets the singletons and the first login is compared with the
    // second.
    const CommLoginResponse first = CommHttpDataManager::Instance().getUserInfo();
    EXPECT_GT(first.ID, 0);
    EXPECT_EQ(first.is_register, 1);
    EXPECT_TRUE(Sent("Reg"));
    Tap("Btn_Go");
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; }));
    EXPECT_EQ(Balance(), "0.00元");
    EXPECT_TRUE(Sent("first_home_show"));

    // The server credits the player while the game is closed.
    auto credit = rig_->services->wallet.apply(first.ID, 1250 * (srvtest::svc::Wallet::kUnitsPerYuan / 100), "test",
                                               "walk-credit-1");
    ASSERT_TRUE(credit.ok()) << credit.status.message;

    Restart(std::chrono::hours(1));
    // Nothing taps Btn_Go this time, so a consent panel waiting for an answer would use up the
    // frames and fail here.
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; })) << "consent is not asked again";
    const CommLoginResponse second = CommHttpDataManager::Instance().getUserInfo();
    EXPECT_EQ(second.ID, first.ID) << "the same device is the same player";
    EXPECT_EQ(second.is_register, 0);
    // 1250 hundredths of a yuan credited onto 0.00 make 12.50.
    EXPECT_EQ(Balance(), "12.50元");
    // Holds only if the sent events start empty after the restart, since the first run did send
    // Reg.
    EXPECT_FALSE(Sent("Reg"));
    EXPECT_FALSE(Sent("first_home_show")) << "the first home screen is counted once";
}

}  // namespace
