// shoplink-sim: plays the shipped levels with the bot, headless, and prints per level the plays,
// the bot's win rate, moves used, customers served and the average level length in game
// seconds. Level designers tune stepNum and clientNum with it.
//
//   shoplink-sim [--levels SPEC] [--runs N] [--seed S] [--fps F] [--json]
//   SPEC: "all" (default), a count "12" (the first 12 levels in play order), a range "3-8" of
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

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/core/level/LevelSimulator.h"
#include "game/standins/DesktopStandins.h"

namespace {

struct Options {
    std::string levels = "all";
    int runs = 20;
    uint64_t seed = 1;
    bool json = false;
    // Frames per game second. The game's timings are seconds, so a coarser clock plays the same
    // levels faster; 20 matches the board's fastest step (one chain tile per 0.05 s).
    int fps = 20;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "shoplink-sim: " << problem << "\n"
              << "usage: shoplink-sim [--levels all|N|A-B|SHOP:A-B] [--runs N] [--seed S] [--fps F] [--json]\n";
    std::exit(2);
}

std::optional<int> number(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return std::nullopt;
    return std::stoi(s);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--levels") o.levels = value();
        else if (a == "--runs") {
            auto n = number(value());
            if (!n || *n < 1) usage("--runs wants a positive number");
            o.runs = *n;
        } else if (a == "--seed") {
            auto n = number(value());
            if (!n) usage("--seed wants a number");
            o.seed = uint64_t(*n);
        } else if (a == "--fps") {
            auto n = number(value());
            if (!n || *n < 10 || *n > 240) usage("--fps wants 10..240");
            o.fps = *n;
        } else if (a == "--json") o.json = true;
        else if (a == "--help" || a == "-h") usage("help");
        else usage("unknown option " + a);
    }
    return o;
}

// (first, last) 1-based inclusive from "A-B" or "A".
std::optional<std::pair<int, int>> range(const std::string& s) {
    auto dash = s.find('-');
    auto a = number(s.substr(0, dash));
    auto b = dash == std::string::npos ? a : number(s.substr(dash + 1));
    if (!a || !b || *a < 1 || *b < *a) return std::nullopt;
    return std::pair{*a, *b};
}

std::vector<GameModel> select(const std::string& spec, const std::vector<GameModel>& all) {
    if (spec == "all") return all;
    std::vector<GameModel> out;
    if (auto colon = spec.find(':'); colon != std::string::npos) {
        auto shop = number(spec.substr(0, colon));
        auto r = range(spec.substr(colon + 1));
        if (!shop || !r) usage("bad --levels " + spec);
        for (const GameModel& m : all)
            if (m.shopId == *shop && m.Level >= r->first && m.Level <= r->second) out.push_back(m);
    } else if (spec.find('-') == std::string::npos) {
        auto n = number(spec);
        if (!n) usage("bad --levels " + spec);
        for (int i = 0; i < *n && i < int(all.size()); ++i) out.push_back(all[std::size_t(i)]);
    } else {
        auto r = range(spec);
        if (!r) usage("bad --levels " + spec);
        for (int i = r->first; i <= r->second && i <= int(all.size()); ++i) out.push_back(all[std::size_t(i - 1)]);
    }
    if (out.empty()) usage("--levels " + spec + " names no level");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt = parse(argc, argv);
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
        std::vector<GameModel> levels = select(opt.levels, LevelSimulator::AllLevels());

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
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
