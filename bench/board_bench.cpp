// Costs of the link board on the headless engine (no drawing). Each benchmark repeats and
// reports the median.
//   hintSearch   the hint's search on a full random board: the best path of every kind the
//                level can draw (the richest level of the tables), then the winner grown again
//   prompt       MatchGame::Prompt as the idle timer runs it: snapshot, search, first step shown
//   initPooled   MatchGame::Init of a later level: every tile comes from the pool
//   playerMove   one player move from the release of a chain of five to the end of its cascade:
//                removal tile by tile, refill, the bomb it leaves firing, its refill, settling;
//                the manual clock advances frame by frame, so this is the CPU cost of ~3 s of play

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/BoardScene.h"
#include "game/core/board/BoardShape.h"
#include "game/core/board/Grid.h"
#include "game/core/board/MatchGame.h"
#include "game/core/board/MatchItem.h"
#include "game/core/board/PathFinder.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"

namespace {

constexpr int kRepetitions = 11;

struct Scene {
    std::string dataDir;
    std::unique_ptr<engine::Engine> engine;
    MatchGame* board = nullptr;

    Scene() {
        char templ[] = "/tmp/shoplink-board-bench-XXXXXX";
        dataDir = mkdtemp(templ);
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.dataDir = dataDir;
        engine = std::make_unique<engine::Engine>(config);
        Singletons::resetAll();
        DataManager::IsGuideComplete(true);
        buildBoardScene(*engine, engine->scene());
        engine->stepFrames(2);
        board = GameMng::Instance().match();
    }
    ~Scene() {
        Singletons::resetAll();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    engine::Vec2 screenOf(int row, int column) {
        return engine::Camera::main(*engine)->worldToScreen(board->GridAt(row, column)->node().position());
    }
};

// The level whose tiles come in the most kinds.
const LevelConfig& richestLevel() {
    const LevelConfig* best = &LevelConfig::Datas().front();
    for (const LevelConfig& l : LevelConfig::Datas())
        if (l.random.size() > best->random.size()) best = &l;
    return *best;
}

void hintSearch(benchmark::State& state) {
    Scene scene;
    const LevelConfig& level = richestLevel();
    engine::Random rng(7);
    PathFinder::Board b;
    for (const auto& c : BoardShape::Cells()) b.Set(c.row, c.column, level.RandomKind(rng), false);
    for (auto _ : state) {
        int bestLength = 2, bestStart = -1;
        for (int kind : level.random) {
            int start = -1;
            int len = PathFinder::BestPathLength(b, kind, &start);
            if (len > bestLength) {
                bestLength = len;
                bestStart = start;
            }
        }
        std::vector<int> path;
        if (bestStart >= 0) path = PathFinder::GrowPath(b, bestStart);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["kinds"] = double(level.random.size());
}

void prompt(benchmark::State& state) {
    Scene scene;
    MatchGame& board = *scene.board;
    for (auto _ : state) {
        board.Prompt();
        benchmark::DoNotOptimize(board.guideItems.data());
        state.PauseTiming();
        board.ClosePrompt();
        state.ResumeTiming();
    }
}

void initPooled(benchmark::State& state) {
    Scene scene;
    MatchGame& board = *scene.board;
    board.Init();  // the pool holds every tile a board needs from here on
    for (auto _ : state) {
        board.Init();
        benchmark::DoNotOptimize(board.items.data());
    }
    state.counters["tiles"] = double(board.items.size());
}

void playerMove(benchmark::State& state) {
    Scene scene;
    MatchGame& board = *scene.board;
    engine::Engine& e = *scene.engine;
    const std::vector<std::pair<int, int>> path{{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}};
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto [r, c] : path) board.ItemAt(r, c)->Reset(1, board.shopCon.id, r, c);
        for (int c = 1; c <= 8; ++c) board.ItemAt(4, c)->Reset(2 + c % 2, board.shopCon.id, 4, c);
        e.input().simulatePointerDown(scene.screenOf(path[0].first, path[0].second));
        e.stepFrames(1);
        for (std::size_t i = 1; i < path.size(); ++i) {
            e.input().simulatePointerMove(scene.screenOf(path[i].first, path[i].second));
            e.stepFrames(1);
        }
        e.input().simulatePointerUp(scene.screenOf(path.back().first, path.back().second));
        state.ResumeTiming();
        // From the release frame to the board taking input again.
        int n = 0;
        do {
            e.stepFrames(1);
            ++n;
        } while (!GameMng::Instance().canOperate && n < 600);
        frames = n;
    }
    state.counters["frames"] = double(frames);
}

}  // namespace

BENCHMARK(hintSearch)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(prompt)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(initPooled)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(playerMove)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
