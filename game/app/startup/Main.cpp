#include "game/app/startup/Main.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "game/app/settings/NetWorkeTemp.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/data/DataManager.h"
#include "game/data/RewardNewManager.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/view/SceneMgr.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"

namespace {
Main* gCurrent = nullptr;
}

Main* Main::Current() { return gCurrent; }

Main::~Main() {
    if (gCurrent != this) return;
    gCurrent = nullptr;
    AndroidSend::setGoMain(nullptr);
}

void Main::awake() {
    gCurrent = this;
    // The host answers the permission request with goMain (the desktop host at once).
    AndroidSend::setGoMain([](const std::string& message) {
        if (Main* main = Main::Current()) main->goMain(message);
    });
    // The reward amounts read their stored state once here, so a broken record is reported at
    // start rather than in the middle of the first reward.
    RewardNewManager::Instance().getProportion();
    RewardNewManager::Instance().getRewardNum();
    AudioController::Ins().PlayBgm();
}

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
    entered_ = true;
    // A second watch next to the loading scene's; each one checks every 0.5 s.
    NetWorkeTemp::Ins().Init();
    engine::Log::info("main", "goMain");
    // The level lives beside the start-up object, under the scene root, behind the main scene's UI.
    engine::Node* root = node().parent() ? node().parent() : &node();
    LevelSceneParts parts = buildLevelScene(*engine(), *root);
    if (parts.result) parts.result->autoAdvance = true;
    GameMng::Instance().EnterGame();
    SceneMgr::Instance().SwitchingScene(SceneName::Scene_Main);
}

void Main::onApplicationPause(bool paused) {
    if (paused && OnPauseOrQuit) OnPauseOrQuit();
}

void Main::onApplicationQuit() {
    if (OnPauseOrQuit) OnPauseOrQuit();
}
