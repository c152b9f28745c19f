// One frame pass of the TimerManager with 10 active timers, none of them due.

#include <benchmark/benchmark.h>

#include "engine/loop/Engine.h"
#include "game/framework/timer/TimerManager.h"
#include "game/framework/util/Singletons.h"

namespace {

void BM_TimerPassTenTimersNoneDue(benchmark::State& state) {
    engine::Log::setEcho(false);
    Singletons::resetAll();
    engine::EngineConfig config;
    config.dataDir = "/tmp/shoplink-timer-bench";
    engine::Engine e(config);
    TimerManager& tm = TimerManager::Ins();
    e.stepFrames(1);  // the clock starts
    for (int i = 0; i < 10; ++i) tm.SetRepeatTimer(60'000 + i, -1, nullptr, [](int) {});
    for (auto _ : state) {
        tm.UpdateTimers();
        benchmark::ClobberMemory();
    }
    state.counters["timers"] = tm.Count();
    Singletons::resetAll();
}
BENCHMARK(BM_TimerPassTenTimersNoneDue)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
