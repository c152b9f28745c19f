/*
 * Runs the start-up in two stages: start sets up tracking and the login time and opens the loading
 * scene, then goMain builds the level, enters the game and switches to the main scene.
 */
#include "game/framework/startup/Main.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/data/DataManager.h"
#include "game/framework/view/SceneMgr.h"
#include "game/services/DotManager.h"

namespace {
Main* gCurrent = nullptr;
}

Main* Main::Current() { return gCurrent; }

Main::~Main() {
    // A newer Main may have taken over gCurrent in awake, and its pointer must survive this one's
    // destruction.
    if (gCurrent == this) gCurrent = nullptr;
}

void Main::awake() { gCurrent = this; }

void Main::start() {
    DotManager::Instance().autoTrack();
    DataManager::setLoginTime();
    DataManager::StartCount(1);
    SceneMgr::Instance().SwitchingScene(SceneName::Scene_Loading);
}

void Main::goMain(const std::string&) {
    if (entered_) {
        engine::Log::warn("main", "goMain again, ignored");
        return;
    }
    // Set before anything is built, so a repeated call, even one made during the steps below,
    // cannot build a second level.
    entered_ = true;
    engine::Log::info("main", "goMain");
    // The level lives beside the start-up object, under the scene root, behind the main scene's UI.
    engine::Node* root = node().parent() ? node().parent() : &node();
    LevelSceneParts parts = buildLevelScene(*engine(), *root);
    if (parts.result) parts.result->autoAdvance = true;
    GameMng::Instance().EnterGame();
    SceneMgr::Instance().SwitchingScene(SceneName::Scene_Main);
}
