/*
 * Runs levels unattended and turns each play into statistics. The constructor builds the scene
 * once and hooks onLevelEnd, which sets ended_ and won_. Play clears those flags, enters the
 * level, drives a LevelBot until the result or the time limit, then folds the figures into
 * LevelStats. Since autoAdvance is off, the level stays decided until Play releases the result
 * panel and the next Play enters a level.
 */
#include "game/core/level/LevelSimulator.h"

#include <system_error>
#include <unistd.h>

#include "engine/loop/Engine.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/MatchGame.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/ModeSelection.h"
#include "game/core/mahjong/ControlMahjong.h"
#include "game/data/DataManager.h"
#include "game/framework/view/PM.h"
#include "game/net/OfflineManager.h"

std::filesystem::path LevelSimulator::ScratchDataDir(std::string_view name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path root = "/dev/shm";
    // Being a directory is not enough: without write access to it the temp folder is used.
    if (!fs::is_directory(root, ec) || ::access(root.c_str(), W_OK) != 0) root = fs::temp_directory_path();
    fs::path dir = root / std::string(name);
    // Whatever an earlier run left under this name is deleted, so the name must not belong to data
    // worth keeping.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

LevelSimulator::LevelSimulator(engine::Engine& engine, uint64_t seed) : engine_(engine), seed_(seed) {
    OfflineManager::Instance().isOffLine(true);
    DataManager::IsGuideComplete(true);
    parts_ = buildLevelScene(engine_, engine_.scene());
    parts_.result->autoAdvance = false;
    parts_.result->onLevelEnd = [this](bool win, const GameModel&) {
        ended_ = true;
        won_ = win;
    };
    engine_.stepFrames(1);
}

std::vector<GameModel> LevelSimulator::AllLevels() {
    std::vector<GameModel> out;
    // Shop ids without a config row are skipped.
    for (int shop : GameMng::ShopOrder())
        if (const ShopConfig* s = ShopConfig::Get(shop))
            for (int level = 1; level <= int(s->levelCount.size()); ++level) out.emplace_back(shop, level);
    return out;
}

bool LevelSimulator::Play(const GameModel& model, int playIndex, LevelStats& stats) {
    // Seed 1, shop 2, level 3, play 4 gives 1000003 + 20014 + 303 + 4 = 1020324. Unsigned
    // arithmetic wraps for large seeds, which still gives a repeatable value.
    engine_.random().seed(seed_ * 1000003u + uint64_t(model.shopId) * 10007u + uint64_t(model.Level) * 101u + uint64_t(playIndex));
    ended_ = false;
    won_ = false;
    GameMng& gm = GameMng::Instance();
    gm.EnterGame(model);
    // Fetched after EnterGame, because the first level start is what creates the board.
    MatchGame* board = gm.match();
    const double start = engine_.time();
    LevelBot bot(engine_, LevelBot::Hand::ChainCalls);
    while (!ended_ && engine_.time() - start < kPlayLimit) bot.Act();
    const double took = engine_.time() - start;
    gameSeconds_ += took;

    int movesLeft = 0, served = 0;
    if (ModeSelection::IsMahjongShop()) {
        if (ControlMahjong* t = ControlMahjong::Ins()) {
            movesLeft = t->MaxBushu;
            served = t->CompleteCustomer;
        }
    } else if (ControlCustomer* c = ControlCustomer::Ins()) {
        movesLeft = c->MaxSteps;
        served = c->CompleteCustomer;
    }
    const int steps = board ? board->levelCon.stepNum : 0;
    stats.model = gm.gModel;
    stats.levelId = board ? board->levelCon.id : 0;
    stats.stepNum = steps;
    stats.clientNum = board ? board->levelCon.clientNum : 0;
    const int n = stats.plays;
    // Running mean over n earlier plays: a mean of 10 after 2 plays and a new value of 16 give (20
    // + 16) / 3 = 12. n is read before plays is raised, so the three averages use the same weight.
    auto avg = [n](double& mean, double x) { mean = (mean * n + x) / (n + 1); };
    avg(stats.movesUsed, double(steps - std::max(0, movesLeft)));
    avg(stats.customersServed, double(served));
    avg(stats.duration, took);
    stats.plays += 1;
    // A play cut off by the limit still counts in plays and in the averages, and so lowers the win
    // rate.
    if (!ended_) stats.timeouts += 1;
    if (won_) stats.wins += 1;
    // Take the result off the queue so the next level's result is shown, not queued.
    PM::Instance().showNextPanel();
    return won_;
}

LevelStats LevelSimulator::Run(const GameModel& model, int plays) {
    LevelStats stats;
    stats.model = model;
    for (int i = 0; i < plays; ++i) Play(model, i, stats);
    return stats;
}
