#include "apps/shoplink/GameStart.h"

#include <gtest/gtest.h>

#include "game/core/level/GameMng.h"
#include "game/framework/settings/OfflineManager.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {
class GameStart : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};
}  // namespace

TEST_F(GameStart, FreshInstallEntersTheFirstLevelOffline) {
    shoplink::startGame(engine());
    engine().step(1.0);
    EXPECT_EQ(engine().sceneName(), "Game");
    EXPECT_TRUE(OfflineManager::Instance().isOffLine());
    EXPECT_EQ(GameMng::Instance().gModel.shopId, 1);
    EXPECT_EQ(GameMng::Instance().gModel.Level, 1);
    EXPECT_NE(GameMng::Instance().match(), nullptr);
    for (const auto& r : log_.records()) EXPECT_NE(r.level, engine::LogLevel::Error) << r.line;
}
