// shoplink-sim: plays the shipped levels with the bot, headless, and prints per level the plays,
// the bot's win rate, moves used, customers served and the average level length in game
// seconds. Level designers tune stepNum and clientNum with it.
//
//   shoplink-sim [--levels WHICH] [--runs N] [--seed S] [--fps F] [--json]
//   WHICH: "all" (default), a count "12" (the first 12 levels in play order), a range "3-8" of
//   positions in play order (1-based), or shop levels "2:1-4" (levels 1..4 of shop 2).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/shoplink-sim/SimOptions.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/core/level/LevelSimulator.h"
#include "game/standins/DesktopStandins.h"

int main(int argc, char** argv) {
    std::string problem;
    std::optional<simcli::SimOptions> parsed = simcli::parseSimOptions({argv + 1, argv + argc}, problem);
    if (!parsed) {
        std::cerr << "shoplink-sim: " << problem << "\n" << simcli::usageLine();
        return 2;
    }
    if (parsed->help) {
        std::cout << simcli::helpText();
        return 0;
    }
    const simcli::SimOptions& opt = *parsed;
    InstallDesktopStandins();
    // Game logs would cost more than the play; errors still reach stderr.
    engine::Log::setEcho(false);
    engine::Log::setSink([](const engine::LogRecord& r) {
        if (r.level == engine::LogLevel::Error) std::cerr << r.line << "\n";
    });

    std::filesystem::path data = LevelSimulator::ScratchDataDir("shoplink-sim-" + std::to_string(::getpid()));
    int status = 0;
    {
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.drawFrames = false;
        config.dataDir = data.string();
        config.seed = opt.seed;
        config.frameStep = 1.0 / opt.fps;
        engine::Engine engine(config);
        LevelSimulator sim(engine, opt.seed);
        std::optional<std::vector<GameModel>> chosen = simcli::selectLevels(opt.levels, LevelSimulator::AllLevels(), problem);
        if (!chosen) {
            std::cerr << "shoplink-sim: " << problem << "\n" << simcli::usageLine();
            status = 2;
        } else {
            const std::vector<GameModel>& levels = *chosen;

            auto t0 = std::chrono::steady_clock::now();
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            if (!opt.json)
                std::printf("%-6s %-6s %-8s %5s %7s %6s %9s %7s %9s %9s\n", "shop", "level", "levelId", "steps", "clients",
                            "plays", "win rate", "moves", "served", "seconds");
            for (const GameModel& m : levels) {
                LevelStats s = sim.Run(m, opt.runs);
                if (opt.json) {
                    rows.push_back({{"shop", m.shopId}, {"level", m.Level}, {"levelId", s.levelId}, {"stepNum", s.stepNum},
                                    {"clientNum", s.clientNum}, {"plays", s.plays}, {"winRate", s.winRate()},
                                    {"movesUsed", s.movesUsed}, {"customersServed", s.customersServed},
                                    {"duration", s.duration}, {"timeouts", s.timeouts}});
                } else {
                    std::printf("%-6d %-6d %-8d %5d %7d %6d %8.0f%% %7.1f %9.1f %9.1f%s\n", m.shopId, m.Level, s.levelId,
                                s.stepNum, s.clientNum, s.plays, 100 * s.winRate(), s.movesUsed, s.customersServed,
                                s.duration, s.timeouts ? "  (cut off)" : "");
                    std::fflush(stdout);
                }
            }
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            double rate = wall > 0 ? sim.gameSeconds() / wall : 0;
            if (opt.json) {
                nlohmann::ordered_json out;
                out["seed"] = opt.seed;
                out["runs"] = opt.runs;
                out["fps"] = opt.fps;
                out["levels"] = rows;
                out["gameSeconds"] = sim.gameSeconds();
                out["wallSeconds"] = wall;
                out["gameSecondsPerWallSecond"] = rate;
                std::cout << out.dump(2) << "\n";
            } else {
                std::printf("simulated %.0f game seconds in %.2f s: %.0f game seconds per wall second\n", sim.gameSeconds(),
                            wall, rate);
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
