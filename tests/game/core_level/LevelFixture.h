#pragma once
// A level scene (counter, table, result line, board) on the headless engine, with the bot to
// play it. The game is offline and the tutorial done unless a test says otherwise.

#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "game/core/board/MatchGame.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/core/mahjong/ControlMahjong.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PM.h"
#include "game/net/OfflineManager.h"
#include "tests/support/EngineFixture.h"

namespace leveltest {

class LevelTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
        OfflineManager::Instance().isOffLine(true);
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    // Builds the scene; the result line waits for the test unless autoAdvance.
    void Build(bool tutorialDone = true, bool autoAdvance = false) {
        if (tutorialDone) DataManager::IsGuideComplete(true);
        parts_ = buildLevelScene(engine(), engine().scene());
        parts_.result->autoAdvance = autoAdvance;
        parts_.result->onLevelEnd = [this](bool win, const GameModel& m) {
            ++ends_;
            lastWin_ = win;
            lastModel_ = m;
        };
        engine().stepFrames(1);
    }
    void Enter(int shop, int level) {
        GameMng::Instance().EnterGame(shop, level);
        engine().stepFrames(1);
    }
    // Lets the bot play until the level's result shows, at most `seconds` of game time.
    bool PlayToEnd(double seconds = 400) {
        LevelBot bot(engine());
        const int before = ends_;
        const double until = engine().time() + seconds;
        while (ends_ == before && engine().time() < until) bot.Act();
        return ends_ > before;
    }

    GameMng& gm() { return GameMng::Instance(); }
    MatchGame& board() { return *gm().match(); }

    LevelSceneParts parts_;
    int ends_ = 0;
    bool lastWin_ = false;
    GameModel lastModel_;
};

}  // namespace leveltest
