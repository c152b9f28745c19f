#pragma once
// LevelSimulator: plays levels with LevelBot on a headless engine as fast as the CPU allows
// (manual clock, nothing drawn) and gathers per-level figures for tuning stepNum and clientNum.
//
// It builds the level scene once on the engine it is given and, for each play, starts the level
// afresh (EnterGame), lets the bot play until the level is decided, and takes the result off the
// dialog queue. The game runs offline with the tutorial done; each play reseeds the engine's
// random source from (seed, level, play) so a run is reproducible.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "game/core/level/GameModel.h"
#include "game/core/level/LevelScene.h"

namespace engine {
class Engine;
}

struct LevelStats {
    GameModel model;
    int levelId = 0;
    int stepNum = 0;
    int clientNum = 0;
    int plays = 0;
    int wins = 0;
    double movesUsed = 0;        // average per play
    double customersServed = 0;  // average per play
    double duration = 0;         // average game seconds per play
    int timeouts = 0;            // plays cut off undecided

    double winRate() const { return plays ? double(wins) / plays : 0; }
};

class LevelSimulator {
public:
    static constexpr double kPlayLimit = 900;  // game seconds before a play is given up

    explicit LevelSimulator(engine::Engine& engine, uint64_t seed = 1);

    // Every level in play order: the shops of the shop order, each shop's levels in turn.
    static std::vector<GameModel> AllLevels();

    // A fresh folder for a run's save data, which is thrown away afterwards: in memory (/dev/shm)
    // where the machine has it, else the temp folder. The store flushes each commit to disk, and
    // on a disk those flushes took a third of the simulator's wall time.
    static std::filesystem::path ScratchDataDir(std::string_view name);

    // One play of a level; returns whether it was won and adds to `stats`.
    bool Play(const GameModel& model, int playIndex, LevelStats& stats);
    LevelStats Run(const GameModel& model, int plays);

    double gameSeconds() const { return gameSeconds_; }

private:
    engine::Engine& engine_;
    uint64_t seed_;
    LevelSceneParts parts_;
    bool ended_ = false;
    bool won_ = false;
    double gameSeconds_ = 0;
};
