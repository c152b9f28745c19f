// One frame of a running queue-mode level on the headless backend without drawing: the board,
// three waiting customers and units flying to them. Goal: median at most 100 us.
// Chains are made between timed frames (through the board's chain calls) so that flights are
// in the air most of the time; the level is kept from ending.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/core/board/EffectPool.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/customer/FlayTrack.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/data/DataManager.h"
#include "game/net/OfflineManager.h"

namespace {

// Flights are pooled effects; the pool keeps them under its own object.
int flightsInTheAir() {
    int n = 0;
    for (FlayTrack* f : EffectPool::Ins().node().getComponentsInChildren<FlayTrack>()) n += f->Flying() ? 1 : 0;
    return n;
}

void BM_QueueLevelFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setSink([](const engine::LogRecord&) {});
    engine::EngineConfig c;
    c.backend = engine::BackendKind::Headless;
    c.manualClock = true;
    c.drawFrames = false;
    c.dataDir = (std::filesystem::temp_directory_path() / "shoplink-level-bench").string();
    std::filesystem::remove_all(c.dataDir);
    {
        engine::Engine e(c);
        OfflineManager::Instance().isOffLine(true);
        DataManager::IsGuideComplete(true);
        LevelSceneParts parts = buildLevelScene(e, e.scene());
        parts.result->autoAdvance = false;
        GameMng::Instance().EnterGame(1, 3);
        ControlCustomer* counter = ControlCustomer::Ins();
        for (int i = 0; i < 600 && counter->Waiting().size() < 3; ++i) e.stepFrames(1);
        LevelBot bot(e, LevelBot::Hand::ChainCalls);
        std::vector<double> us;
        us.reserve(1 << 16);
        int flying = 0, waiting = 0, frames = 0;
        for (auto _ : state) {
            counter->MaxSteps = 1000;
            counter->Levelok = 1000;
            if (bot.Ready()) bot.Drag(bot.ChooseChain());
            auto t0 = std::chrono::steady_clock::now();
            e.stepFrames(1);
            auto t1 = std::chrono::steady_clock::now();
            double s = std::chrono::duration<double>(t1 - t0).count();
            state.SetIterationTime(s);
            us.push_back(s * 1e6);
            state.PauseTiming();
            flying += flightsInTheAir();
            waiting += int(counter->Waiting().size());
            ++frames;
            state.ResumeTiming();
        }
        std::sort(us.begin(), us.end());
        if (!us.empty()) {
            state.counters["p50_us"] = us[us.size() / 2];
            state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
            state.counters["avg_flights"] = double(flying) / frames;
            state.counters["avg_waiting"] = double(waiting) / frames;
        }
    }
    std::filesystem::remove_all(c.dataDir);
}
BENCHMARK(BM_QueueLevelFrame)->UseManualTime()->Iterations(6000)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
