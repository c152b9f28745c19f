// The program's start-up (shoplink::startGame), headless with every frame drawn, as a window
// draws:
//   toLoadingFrame      from a fresh install: engine made, the game's start, frames until the
//                       loading scene's first frame is drawn
//   toMainFrame         on to the first drawn frame of the main scene over the level, with the
//                       login refused at once on a loopback port and "离线游戏" chosen (consent
//                       stored beforehand)
//   toInteractiveFrame  on to the first frame in which the board takes a drag (the level built,
//                       its opening done)
// The bar's 0.03 s steps run on the manual clock, so the wall time is the work of the start-up
// and of drawing the bar's frames, not the bar's pacing; "game_s" is the game time the player
// would wait (with a real clock, the wait as long as frames keep up with it). Each repeats and
// reports the median.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "apps/shoplink/GameStart.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/core/level/LevelBot.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/SceneMgr.h"
#include "tests/support/Loopback.h"

namespace {

struct Run {
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> engine;

    explicit Run(int n) {
        dir = std::filesystem::temp_directory_path() / ("startup_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Run() {
        engine.reset();
        Singletons::resetAll();
        std::filesystem::remove_all(dir);
    }
    void make(bool consented, bool draw = true) {
        Singletons::resetAll();
        engine::EngineConfig c;
        c.manualClock = true;
        c.drawFrames = draw;
        c.dataDir = dir.string();
        engine = std::make_unique<engine::Engine>(c);
        engine->settings().set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
        if (consented) (void)engine->prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1);
        shoplink::startGame(*engine);
    }
    Scene_Loading* loading() const { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* mainScene() const { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
};

void toLoadingFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Run> holder;
        holder.emplace(n++);
        Run& run = *holder;
        state.ResumeTiming();
        run.make(false);
        for (int i = 0; i < 10 && !run.loading(); ++i) run.engine->stepFrames(1);
        run.engine->stepFrames(1);  // the loading scene's first drawn frame
        if (!run.loading()) state.SkipWithError("no loading scene");
        state.PauseTiming();
        holder.reset();  // tearing down is not start-up
        state.ResumeTiming();
    }
}

// Runs the start-up with the login refused and offline chosen until `reached` holds; returns
// the game time it took (negative when it was not reached).
template <class Reached>
double runToMain(Run& run, Reached reached) {
    double t = 0;
    for (int i = 0; i < 2000 && !reached(); ++i) {
        run.engine->step(Scene_Loading::kStepSeconds);
        t += Scene_Loading::kStepSeconds;
        Scene_Loading* l = run.loading();
        if (l && l->loginFail && l->loginFail->activeInHierarchy())
            if (engine::Node* b = l->loginFail->find("Btn_Offline")) l->OnClick(*b);
    }
    return reached() ? t : -1;
}

// Times each start from a fresh data dir to the frame `toFrame` plays to (it returns the game
// seconds, or below zero when that frame never came); tearing the run down is not timed.
template <class ToFrame>
void timeStarts(benchmark::State& state, const char* missed, ToFrame toFrame) {
    engine::Log::setEcho(false);
    int n = 0;
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Run> holder;
        holder.emplace(n++);
        Run& run = *holder;
        state.ResumeTiming();
        run.make(true, state.range(0) != 0);
        gameSeconds = toFrame(run);
        if (gameSeconds < 0) state.SkipWithError(missed);
        state.PauseTiming();
        holder.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = gameSeconds;
}

void toMainFrame(benchmark::State& state) {
    timeStarts(state, "no main scene", [](Run& run) {
        double t = runToMain(run, [&] { return run.mainScene() != nullptr; });
        run.engine->stepFrames(1);  // the main scene's first drawn frame
        return t;
    });
}

void toInteractiveFrame(benchmark::State& state) {
    timeStarts(state, "the board never took a drag", [](Run& run) {
        LevelBot bot(*run.engine);
        // The frame in which Ready() first holds has been drawn: a drag now is taken.
        return runToMain(run, [&] { return run.mainScene() != nullptr && bot.Ready(); });
    });
}

}  // namespace

BENCHMARK(toLoadingFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
// Argument "drawn": 1 draws every frame as a window does, 0 leaves the drawing out, which
// separates the start-up's own work from the software drawing of the bar's frames.
BENCHMARK(toMainFrame)->ArgName("drawn")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(toInteractiveFrame)->ArgName("drawn")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
