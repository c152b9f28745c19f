// Drawn frames of the game's real scenes at 1080x1920 through SDL's software renderer, as a phone
// without a GPU would draw them, against a bare replay of the same frame:
//   mainScene   the main scene mid-level (a chain played, customers at the counter)
//   mahjong     a mahjong shop's main scene mid-level
//   levelUp     the level-up dialog over the board
// Each iteration draws one engine frame (the whole frame loop: updates, layout walk, drawing),
// then replays the frame's whole draw list, one SDL call per draw item, with nothing of the
// engine around them. The replay draws every item of the list, as an engine that redraws the
// whole frame would; the engine itself redraws only where something changed, over the pixels
// it kept, so the ratio shows what that saves as well as the engine's own cost. The replay makes
// each turned or skewed picture with SDL's own call (SDL_RenderCopyExF, SDL_RenderGeometry), as
// the engine did before it drew those itself; it is the baseline, not a copy of the engine's
// current way of drawing. Both are timed by this thread's CPU clock, interleaved frame by frame,
// so load on the machine hits both alike. Counters: medians and p99 in ms, the median ratio, the
// median share of the screen the engine redrew and the bytes of pictures it keeps scaled to
// their drawn size.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "apps/shoplink/GameStart.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlRenderTarget.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/core/board/MatchGame.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneMgr.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "tests/support/Loopback.h"

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The program started offline and walked to its main scene, every frame drawn.
struct Rig {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "shoplink-scene-draw-bench";
    std::unique_ptr<engine::Engine> engine;
    bool ready = false;

    Rig() {
        engine::Log::setEcho(false);
        std::filesystem::remove_all(data);
        Singletons::resetAll();
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.drawFrames = true;
        config.dataDir = data.string();
        engine = std::make_unique<engine::Engine>(config);
        engine->settings().set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
        (void)engine->prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1);
        shoplink::startGame(*engine);
        for (int i = 0; i < 400 && !dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); ++i) {
            engine->step(Scene_Loading::kStepSeconds);
            auto* l = dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current);
            if (l && l->loginFail && l->loginFail->activeInHierarchy())
                if (engine::Node* b = l->loginFail->find("Btn_Offline")) l->OnClick(*b);
        }
        engine->step(2.0);  // the level's opening
        ready = dynamic_cast<Scene_Main*>(SceneMgr::Instance().current) != nullptr;
    }
    ~Rig() {
        Singletons::resetAll();
        engine.reset();
        Singletons::resetAll();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    bool board() {
        GameMng& g = GameMng::Instance();
        return g.match() && g.match()->isInit && !g.levelEnd;
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const double until = engine->time() + seconds;
        while (!done() && engine->time() < until) engine->stepFrames(1);
        return done();
    }
    bool playUntil(const std::function<bool()>& done, double seconds) {
        LevelBot bot(*engine);
        const double until = engine->time() + seconds;
        while (!done() && engine->time() < until) bot.Act();
        return done();
    }
    void playMoves(int moves) {
        LevelBot bot(*engine);
        for (int m = 0; m < moves && engine->time() < 600;)
            if (bot.Act()) ++m;
    }
    engine::SdlRenderTarget* target() {
        auto* h = dynamic_cast<engine::HeadlessBackend*>(&engine->backend());
        return h ? h->renderTarget() : nullptr;
    }
};

// The bare program: one SDL call per recorded item on the same renderer and textures.
void bareReplay(SDL_Renderer* r, const engine::SdlDrawRecording& rec) {
    for (const engine::SdlDrawCall& c : rec.calls) {
        switch (c.kind) {
        case engine::SdlDrawCall::Kind::Clear:
            SDL_RenderSetClipRect(r, nullptr);
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(r);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            break;
        case engine::SdlDrawCall::Kind::Clip: SDL_RenderSetClipRect(r, c.hasClip ? &c.clip : nullptr); break;
        case engine::SdlDrawCall::Kind::Copy:
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_RenderCopyF(r, c.texture, c.hasSrc ? &c.src : nullptr, &c.dst);
            break;
        case engine::SdlDrawCall::Kind::CopyEx:
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_RenderCopyExF(r, c.texture, c.hasSrc ? &c.src : nullptr, &c.dst, c.angle, nullptr,
                              SDL_RendererFlip(c.flip));
            break;
        case engine::SdlDrawCall::Kind::Geometry:
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), int(c.vertices.size()),
                               c.indices.empty() ? nullptr : c.indices.data(), int(c.indices.size()));
            break;
        }
    }
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderFlush(r);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
}

void measure(benchmark::State& state, Rig& rig) {
    engine::SdlRenderTarget* target = rig.target();
    if (!rig.ready || !target) {
        state.SkipWithError("no drawn main scene");
        return;
    }
    std::vector<double> frameMs, replayMs, redrawn;
    std::size_t calls = 0;
    engine::SdlDrawRecording recording;
    for (auto _ : state) {
        target->setRecording(&recording);
        const double t0 = threadCpuMs();
        rig.engine->stepFrames(1);
        const double t1 = threadCpuMs();
        target->setRecording(nullptr);
        frameMs.push_back(t1 - t0);
        redrawn.push_back(double(target->redrawnPixelsLastFrame()) / (double(target->width()) * target->height()));
        // On the same surface: the replay leaves the frame's own pixels, which the engine's
        // next frame draws over.
        const double r0 = threadCpuMs();
        bareReplay(target->renderer(), recording);
        const double r1 = threadCpuMs();
        replayMs.push_back(r1 - r0);
        calls = recording.calls.size();
    }
    const double f50 = percentile(frameMs, 0.5), r50 = percentile(replayMs, 0.5);
    state.counters["frame_p50_ms"] = f50;
    state.counters["frame_p99_ms"] = percentile(frameMs, 0.99);
    state.counters["replay_p50_ms"] = r50;
    state.counters["replay_p99_ms"] = percentile(replayMs, 0.99);
    state.counters["ratio"] = r50 > 0 ? f50 / r50 : 0;
    state.counters["sdl_calls"] = double(calls);
    state.counters["skipped"] = double(recording.skipped);
    state.counters["redrawn_p50"] = percentile(redrawn, 0.5);
    state.counters["scaled_MB"] = double(target->scaledBytes()) / (1 << 20);
}

void mainScene(benchmark::State& state) {
    Rig rig;
    if (rig.ready) {
        rig.playMoves(1);
        rig.engine->step(1.5);
    }
    measure(state, rig);
}

void mahjong(benchmark::State& state) {
    Rig rig;
    if (rig.ready) {
        int shop = 0;
        for (const ShopConfig& s : ShopConfig::Datas())
            if (s.shoptype == 2) {
                shop = s.id;
                break;
            }
        if (!shop) {
            state.SkipWithError("no mahjong shop in the tables");
            return;
        }
        DataManager::IsGuideComplete(true);
        GameMng::Instance().EnterGame(shop, 1);
        rig.ready = rig.runUntil([&] { return rig.board(); }, 3);
        rig.engine->step(2.0);
        rig.playMoves(1);
        rig.engine->step(1.5);
    }
    measure(state, rig);
}

void levelUp(benchmark::State& state) {
    Rig rig;
    if (rig.ready) {
        rig.ready = rig.playUntil([&] { return PanelMgr::Instance().isShowPanel(PanelName::Panel_Level_Up); }, 400);
        rig.engine->step(0.4);
    }
    measure(state, rig);
}

}  // namespace

// The dialog and the level move on as frames pass: a fixed number of frames per run.
BENCHMARK(mainScene)->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK(mahjong)->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK(levelUp)->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
