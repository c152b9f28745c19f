// Per-frame cost of the tween service with 60 move tweens running (the busiest the game gets:
// a full board of tiles sliding at once). Each benchmark repeats and reports the median.
//   tweenUpdate       TweenManager::update alone, 60 endless yoyo moves on 60 nodes
//   frameWithTweens   a whole headless engine frame with those tweens...
//   frameWithout      ...and without them, so the difference is the tweens' share
//   spawnAndFinish    60 fresh 0-length moves made and finished every frame (made, stepped, freed)

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {

constexpr int kTweens = 60;
constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::Engine> makeEngine() {
    engine::EngineConfig config;
    config.backend = engine::BackendKind::Headless;
    config.manualClock = true;
    config.dataDir = "/tmp/shoplink-tween-bench";
    return std::make_unique<engine::Engine>(config);
}

std::vector<engine::Node*> makeNodes(engine::Engine& e) {
    std::vector<engine::Node*> nodes;
    auto& board = e.createNode("Board");
    board.setLocalPosition({-540, -400, 0});
    for (int i = 0; i < kTweens; ++i) {
        auto& n = board.createChild("Tile" + std::to_string(i));
        n.setLocalPosition({static_cast<float>(i % 8) * 130.f, static_cast<float>(i / 8) * 130.f, 0});
        nodes.push_back(&n);
    }
    return nodes;
}

void startMoves(engine::Engine& e, const std::vector<engine::Node*>& nodes) {
    for (auto* n : nodes) {
        engine::Vec3 p = n->position();
        e.tweens()
            .move(*n, {p.x, p.y + 130, 0}, 0.35)
            .setEase(engine::Ease::InOutSine)
            .setLoops(engine::Tween::kInfinite, engine::LoopType::Yoyo);
    }
}

void tweenUpdate(benchmark::State& state) {
    auto e = makeEngine();
    auto nodes = makeNodes(*e);
    startMoves(*e, nodes);
    auto& tweens = e->tweens();
    for (auto _ : state) {
        tweens.update(kFrame);
        benchmark::DoNotOptimize(nodes.front()->localPosition());
    }
    state.SetItemsProcessed(state.iterations() * kTweens);  // tweens per second
}

void frameWithTweens(benchmark::State& state) {
    auto e = makeEngine();
    auto nodes = makeNodes(*e);
    startMoves(*e, nodes);
    for (auto _ : state) e->stepFrames(1);
}

void frameWithout(benchmark::State& state) {
    auto e = makeEngine();
    auto nodes = makeNodes(*e);
    e->tweens();  // the service exists, idle
    for (auto _ : state) e->stepFrames(1);
}

void spawnAndFinish(benchmark::State& state) {
    auto e = makeEngine();
    auto nodes = makeNodes(*e);
    auto& tweens = e->tweens();
    for (auto _ : state) {
        for (auto* n : nodes) tweens.localMove(*n, n->localPosition(), 0);
        tweens.update(kFrame);
    }
    if (tweens.activeCount() != 0) state.SkipWithError("tweens left over");
}

constexpr int kRepetitions = 11;

}  // namespace

BENCHMARK(tweenUpdate)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(frameWithTweens)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(frameWithout)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(spawnAndFinish)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
