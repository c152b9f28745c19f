// The shop screen drawn by the engine (headless backend, SDL software renderer, 1080x1920) against
// a bare SDL2 loop that draws the same pictures at the same places with one SDL_RenderCopy each,
// on its own software renderer of the same size. Frames of the two alternate inside one run so
// machine noise hits both alike. Counters: p50/p99 frame CPU time of each side and their ratios
// (goals: p50 ratio at most 1.15, p99 ratio at most 1.3).

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "bench/ShopBenchScene.h"
#include "engine/core/Log.h"
#include "engine/render/FontRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

double cpuNow() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
}

// The bare loop: its own surface, renderer and textures; a list of (texture, place).
class BareLoop {
public:
    BareLoop(int w, int h) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    }
    ~BareLoop() {
        for (auto* t : textures_) SDL_DestroyTexture(t);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ok() const { return renderer_ != nullptr; }
    SDL_Texture* upload(const engine::Image& img) {
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        if (!t) return nullptr;
        SDL_UpdateTexture(t, nullptr, img.rgba.data(), img.width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        textures_.push_back(t);
        return t;
    }
    void add(SDL_Texture* t, SDL_Rect dst) { draws_.push_back({t, dst}); }
    void frame() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (auto& d : draws_) SDL_RenderCopy(renderer_, d.first, nullptr, &d.second);
        SDL_RenderFlush(renderer_);
    }
    std::size_t draws() const { return draws_.size(); }
    bool save(const std::string& path) {
        engine::Image img(surface_->w, surface_->h);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4) != 0)
            return false;
        return engine::savePng(img, path);
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::vector<std::pair<SDL_Texture*, SDL_Rect>> draws_;
};

SDL_Rect screenRect(const engine::ui::RectTransform& rt) {
    engine::Vec2 c[4];
    rt.screenCorners(c);
    float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
    float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
    return {int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1 - x0)), int(std::lround(y1 - y0))};
}

// Same pictures at the same places as the engine's scene, in its paint order (tree order).
void mirrorScene(engine::Engine& e, const bench::ShopScene& scene, BareLoop& bare) {
    std::map<const engine::Texture*, SDL_Texture*> uploaded;
    for (std::size_t i = 0; i < scene.pictures.size(); ++i) uploaded[scene.textures[i]] = bare.upload(scene.pictures[i]);
    auto& fonts = e.backend().fonts();
    float scale = engine::ui::Canvas::screenScale(e);
    std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
        if (auto* img = n.getComponent<engine::ui::Image>(); img && img->hasSprite()) {
            auto it = uploaded.find(img->sprite().texture.get());
            if (it != uploaded.end()) bare.add(it->second, screenRect(*n.getComponent<engine::ui::RectTransform>()));
        }
        if (auto* txt = n.getComponent<engine::ui::Text>()) {
            engine::Image glyphs;
            int px = int(std::lround(txt->fontSize() * scale));
            if (fonts.render(txt->text(), px, false, glyphs) && !glyphs.empty()) {
                SDL_Rect r = screenRect(*n.getComponent<engine::ui::RectTransform>());
                SDL_Rect dst{r.x + (r.w - glyphs.width) / 2, r.y + (r.h - glyphs.height) / 2, glyphs.width, glyphs.height};
                bare.add(bare.upload(glyphs), dst);
            }
        }
        for (auto& ch : n.children()) walk(*ch);
    };
    walk(e.scene());
}

void shopDrawVsBareSdl(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::EngineConfig cfg;
    cfg.backend = engine::BackendKind::Headless;
    cfg.manualClock = true;
    cfg.drawFrames = true;
    cfg.surfaceWidth = 1080;
    cfg.surfaceHeight = 1920;
    cfg.dataDir = (std::filesystem::temp_directory_path() / "shoplink-draw-bench").string();
    engine::Engine e(cfg);
    bench::ShopScene scene = bench::buildShopScene(e, true);
    e.stepFrames(5);  // text pictures made, caches warm
    BareLoop bare(cfg.surfaceWidth, cfg.surfaceHeight);
    if (!bare.ok() || !e.backend().draws()) {
        state.SkipWithError("no software renderer");
        return;
    }
    mirrorScene(e, scene, bare);
    for (int i = 0; i < 5; ++i) bare.frame();
    // SHOPLINK_BENCH_SHOT=<file.png> keeps both pictures of the scene (the bare one as
    // <file.png>.sdl.png) to check that the two sides draw the same.
    if (const char* shot = std::getenv("SHOPLINK_BENCH_SHOT"); shot && *shot) {
        if (!e.screenshot(shot) || !bare.save(std::string(shot) + ".sdl.png")) state.SkipWithError("screenshot failed");
    }

    std::vector<double> engineUs, bareUs;
    for (auto _ : state) {
        double t0 = cpuNow();
        e.stepFrames(1);
        double t1 = cpuNow();
        bare.frame();
        double t2 = cpuNow();
        engineUs.push_back((t1 - t0) * 1e6);
        bareUs.push_back((t2 - t1) * 1e6);
        state.SetIterationTime(t1 - t0);
    }
    double e50 = percentile(engineUs, 0.5), e99 = percentile(engineUs, 0.99);
    double b50 = percentile(bareUs, 0.5), b99 = percentile(bareUs, 0.99);
    state.counters["engine_p50_us"] = e50;
    state.counters["engine_p99_us"] = e99;
    state.counters["sdl_p50_us"] = b50;
    state.counters["sdl_p99_us"] = b99;
    state.counters["ratio_p50"] = b50 > 0 ? e50 / b50 : 0;
    state.counters["ratio_p99"] = b99 > 0 ? e99 / b99 : 0;
    state.counters["bare_draws"] = double(bare.draws());
    engine::Log::setEcho(true);
}

}  // namespace

BENCHMARK(shopDrawVsBareSdl)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(5.0);

BENCHMARK_MAIN();
