// Destroying nodes between frames, as a board or a panel does when it tears down what it built
// since the last frame: each of N fresh nodes (with components that have not started yet) is
// destroyed outside a frame. They sit in groups of 25 under their parents, as tiles and panel
// parts do: taking a node out of its parent's child list costs its siblings (an ordered
// list), everything else must not grow with N, so the time per destroy stays flat.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace {

struct Ticker : engine::Component {
    int ticks = 0;
    void update(double) override { ++ticks; }
};
struct Still : engine::Component {};

void destroyBetweenFrames(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::EngineConfig c;
    c.dataDir = (std::filesystem::temp_directory_path() / "shoplink-destroy-bench").string();
    engine::Engine e(c);
    const int count = int(state.range(0));
    // A scene that has lived a while: survivors that started long ago.
    for (int i = 0; i < 200; ++i) e.createNode("Old").addComponent<Ticker>();
    e.stepFrames(2);
    std::vector<engine::Node*> made;
    made.reserve(std::size_t(count));
    for (auto _ : state) {
        state.PauseTiming();
        made.clear();
        engine::Node* group = nullptr;
        for (int i = 0; i < count; ++i) {
            if (i % 25 == 0) group = &e.createNode("Group");
            engine::Node& n = group->createChild("Fresh");
            n.addComponent<Ticker>();
            n.createChild("Part").addComponent<Still>();
            made.push_back(&n);
        }
        state.ResumeTiming();
        for (engine::Node* n : made) n->destroy();
        state.PauseTiming();
        while (e.scene().childCount() > 200) e.scene().child(e.scene().childCount() - 1)->destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(destroyBetweenFrames)->RangeMultiplier(5)->Range(200, 25000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
