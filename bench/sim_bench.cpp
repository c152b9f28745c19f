// shoplink-sim's pace: game seconds of bot play simulated per wall second on one core, with the
// simulator's default clock (20 frames per game second) and with the game's 60. Goal: >= 2000.
// Each iteration plays the first three levels of the first shop once, level start included.
// game_s_per_cpu_s divides by this thread's CPU time instead: on a loaded machine the wall
// figure also counts the time other processes held the core.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/core/level/LevelSimulator.h"

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_SimulatedGameSeconds(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setSink([](const engine::LogRecord&) {});
    engine::EngineConfig c;
    c.backend = engine::BackendKind::Headless;
    c.manualClock = true;
    c.drawFrames = false;
    c.frameStep = 1.0 / double(state.range(0));
    c.dataDir = LevelSimulator::ScratchDataDir("shoplink-sim-bench").string();
    {
        engine::Engine e(c);
        LevelSimulator sim(e, 7);
        int play = 0;
        double wall = 0, cpu = 0;
        const double before = sim.gameSeconds();
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadCpuSeconds();
            for (int level = 1; level <= 3; ++level) {
                LevelStats stats;
                sim.Play(GameModel(1, level), play, stats);
            }
            ++play;
            cpu += threadCpuSeconds() - c0;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        const double played = sim.gameSeconds() - before;
        state.counters["game_s_per_wall_s"] = wall > 0 ? played / wall : 0;
        state.counters["game_s_per_cpu_s"] = cpu > 0 ? played / cpu : 0;
    }
    std::filesystem::remove_all(c.dataDir);
}
BENCHMARK(BM_SimulatedGameSeconds)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
