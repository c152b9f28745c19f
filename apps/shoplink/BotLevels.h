#pragma once
// The game played by the level bot, start-up included, for long headless runs (peak memory,
// soak): it answers the start-up like a player who takes the offline way (login failed ->
// "离线游戏", consent -> agree), drags the bot's chains, and presses the default button of each
// result dialog after a short look (next level, next shop, give up and replay), closing
// full-screen ads as soon as they offer it. Each decided level counts once.
//
// Runs on the engine's manual clock (a headless engine); stops after `levels` decided levels or
// `maxGameSeconds` of game time, whichever comes first.

#include <functional>
#include <vector>

namespace engine {
class Engine;
}

namespace shoplink {

struct BotLevel {
    int shopId = 0;
    int level = 0;
    bool won = false;
    double gameSeconds = 0;  // game time when it was decided
    long rssKb = 0;          // resident memory then
};

struct BotRun {
    std::vector<BotLevel> levels;
    double gameSeconds = 0;
    long peakRssKb = 0;  // the process's peak resident memory (getrusage) at the end
    bool finished = false;  // all asked levels were decided in time
};

// Plays from wherever the game is (normally just after startGame). onLevel hears each level.
BotRun playBotLevels(engine::Engine& engine, int levels, double maxGameSeconds = 3600,
                     const std::function<void(const BotLevel&)>& onLevel = {});

// Resident memory of this process now, and its peak so far, in KiB (0 when unknown).
long currentRssKb();
long peakRssKb();

}  // namespace shoplink
