/*
 * Runs the real game start in a test engine and walks a fresh install to its first level. The
 * scenes are reached through the scene manager, and clicks go straight to the loading scene's
 * OnClick rather than through pointer input. Singletons outlive a test, so they are reset on both
 * sides of it.
 */
#include "apps/shoplink/GameStart.h"

#include <gtest/gtest.h>

#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/core/level/GameMng.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/SceneMgr.h"
#include "game/net/OfflineManager.h"
#include "tests/support/EngineFixture.h"

namespace {
class GameStart : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
    }
    void TearDown() override {
        // Reset while the engine still exists, since the base class's TearDown comes after.
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // Null once another scene is current, so press checks it first.
    Scene_Loading* loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    void press(const char* name) {
        ASSERT_NE(loading(), nullptr);
        engine::Node* n = loading()->skin()->find(name);
        ASSERT_NE(n, nullptr) << name;
        loading()->OnClick(*n);
    }
};
}  // namespace

// No server address is set, so the login fails at once; the player goes on offline.
TEST_F(GameStart, FreshInstallGoesOfflineThroughConsentIntoTheFirstLevel) {
    shoplink::startGame(engine());
    engine().step(0.1);
    EXPECT_EQ(engine().sceneName(), "Game");
    ASSERT_NE(loading(), nullptr);
    // At most 200 steps of 0.03, about six seconds, so a failure view that never shows cannot hang
    // the test.
    for (int i = 0; i < 200 && !loading()->loginFail->activeInHierarchy(); ++i) engine().step(0.03);
    press("LoginFail/Btn_Offline");
    for (int i = 0; i < 20; ++i) engine().step(0.03);
    press("Vc/BG/Btn_Go");
    engine().step(1.0);
    EXPECT_NE(dynamic_cast<Scene_Main*>(SceneMgr::Instance().current), nullptr);
    EXPECT_TRUE(OfflineManager::Instance().isOffLine());
    EXPECT_EQ(GameMng::Instance().gModel.shopId, 1);
    EXPECT_EQ(GameMng::Instance().gModel.Level, 1);
    EXPECT_NE(GameMng::Instance().match(), nullptr);
    for (const auto& r : log_.records()) EXPECT_NE(r.level, engine::LogLevel::Error) << r.line;
}
