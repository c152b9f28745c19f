#include "game/core/level/GameMng.h"

#include "engine/loop/Engine.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/MatchGame.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/util/SingletonSupport.h"

namespace {
const char* flag(bool b) { return b ? "True" : "False"; }
}  // namespace

MatchGame* GameMng::match() const {
    return singleton_detail::componentAlive(matchNode_, match_) ? match_ : nullptr;
}

void GameMng::SetMatch(MatchGame* board) {
    match_ = board;
    matchNode_ = board ? &board->node() : nullptr;
}

void GameMng::ReStartGame() {
    taskEnd = false;
    levelEnd = false;
    matchEnd = false;
    LoadGame();
    LoadTopGame();
}

void GameMng::LoadGame() {
    MatchGame* board = match();
    if (!board) {
        engine::Engine* e = engine::Engine::current();
        if (!e) {
            DebugUtil::LogError("GameMng", "LoadGame needs a running engine");
            return;
        }
        engine::Node* parent = gameParent ? gameParent.get() : &e->scene();
        std::unique_ptr<engine::Node> obj;
        if (e->resources().exists(kGameObjPath)) obj = e->resources().instantiate(kGameObjPath);
        if (!obj) obj = BoardArt::MakeGameObj(*e);
        engine::Node& node = parent->addChild(std::move(obj));
        board = &node.getOrAddComponent<MatchGame>();
        SetMatch(board);
    }
    board->Init();
}

void GameMng::LoadTopGame() {
    if (ModeSelection* mode = ModeSelection::Ins()) mode->Init();
}

void GameMng::LevelEnd(bool win) {
    levelEnd = true;
    isWin = win;
    DebugUtil::Log("g_LevelEnd ", std::string("taskEnd:") + flag(taskEnd) + " levelEnd:" + flag(levelEnd) +
                                      " matchEnd:" + flag(matchEnd) + " isWin:" + flag(win));
    if (matchEnd)
        if (MatchGame* board = match()) board->ChangeLevel();
}

void GameMng::CarryOn() {
    levelEnd = false;
    taskEnd = false;
    canOperate = true;
}
