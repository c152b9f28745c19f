// One frame of the shop screen (300 UI nodes, 52 images, 20 texts, 60 running tweens) on the
// headless backend without drawing: what the game costs per frame in tests and simulation.
// Goal: median at most 50 us. Per-frame times are timed by hand so p50/p99 come out as counters.
// A second case adds a pointer hover each frame, which makes the UI build its raycast list.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/ShopBenchScene.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRenderer.h"

namespace {

engine::EngineConfig benchConfig() {
    engine::EngineConfig c;
    c.backend = engine::BackendKind::Headless;
    c.manualClock = true;
    c.drawFrames = false;
    c.dataDir = (std::filesystem::temp_directory_path() / "shoplink-frame-bench").string();
    return c;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& us, const bench::ShopScene& s) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["nodes"] = s.nodes;
    state.counters["images"] = s.images;
    state.counters["texts"] = s.texts;
    state.counters["tweens"] = s.tweens;
}

void runFrames(benchmark::State& state, bool hover) {
    engine::Log::setEcho(false);
    engine::Engine e(benchConfig());
    bench::ShopScene scene = bench::buildShopScene(e, true);
    e.input();  // the game always has the input service
    e.stepFrames(10);  // starts, first layout, caches
    std::vector<double> us;
    us.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        if (hover) {
            engine::InputEvent ev;
            ev.type = engine::InputEvent::Type::PointerMove;
            ev.position = {float(100 + (i++ % 800)), 1200};
            e.pushEvent(ev);
        }
        auto t0 = std::chrono::steady_clock::now();
        e.stepFrames(1);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        if (us.size() < us.capacity()) us.push_back(s * 1e6);
    }
    reportPercentiles(state, us, scene);
    engine::Log::setEcho(true);
}

void shopFrame(benchmark::State& state) { runFrames(state, false); }
void shopFrameWithHover(benchmark::State& state) {
    runFrames(state, true);
}

}  // namespace

BENCHMARK(shopFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(shopFrameWithHover)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
