// A whole process that starts and draws one frame: `shoplink --headless --draw --frames 1`
// against a bare SDL2 program (this binary run with --bare) that finds the same font through
// fontconfig, opens it, and draws one picture and one text on a 1080x1920 software renderer.
// Each iteration starts one process and waits for it; the two alternate in one interleaved run.
// Goal: the ratio of median wall times at most 1.3. On a loaded machine the wall time also counts
// waits for a core, so the processes' own CPU time (user + system) and their peak resident
// memory are reported too, with their ratios, in the closing lines.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioBench.h"

extern char** environ;

namespace {

std::string self;

int bare() {
    SDL_Init(0);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC:lang=zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (!found || FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch) return 2;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    TTF_Font* font = TTF_OpenFontIndex(reinterpret_cast<const char*>(file), 40, index);
    if (!font) return 3;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    const std::string picture = std::string(SHOPLINK_DEFAULT_ASSET_DIR) + "/Texture/counter/BG_1/home_bg_1.png";
    SDL_Surface* pic = IMG_Load(picture.c_str());
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "金币 12345", SDL_Color{255, 255, 255, 255});
    if (!r || !pic || !text) return 4;
    SDL_Texture* a = SDL_CreateTextureFromSurface(r, pic);
    SDL_Texture* b = SDL_CreateTextureFromSurface(r, text);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, a, nullptr, nullptr);
    SDL_Rect at{100, 100, text->w, text->h};
    SDL_RenderCopy(r, b, nullptr, &at);
    SDL_RenderFlush(r);
    SDL_DestroyTexture(b);
    SDL_DestroyTexture(a);
    SDL_FreeSurface(text);
    SDL_FreeSurface(pic);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    TTF_CloseFont(font);
    FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return 0;
}

// Per process of each benchmark: CPU seconds and peak resident KiB, for the closing lines.
struct ProcessCost {
    std::vector<double> cpu;
    std::vector<double> rssKb;
};
std::map<std::string, ProcessCost> costs;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool runProcess(const std::vector<std::string>& args, ProcessCost& cost) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    cost.cpu.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    cost.rssKb.push_back(double(usage.ru_maxrss));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void timeProcess(benchmark::State& state, const std::string& key, const std::vector<std::string>& args) {
    ProcessCost& cost = costs[key];
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!runProcess(args, cost)) {
            state.SkipWithError("the process failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void gameFirstFrame(benchmark::State& state) {
    static const std::string data = (std::filesystem::temp_directory_path() / "shoplink-process-start-bench").string();
    timeProcess(state, "game", {SHOPLINK_GAME_BINARY, "--headless", "--draw", "--frames", "1", "--data-dir", data});
}

void bareFirstFrame(benchmark::State& state) { timeProcess(state, "bare", {self, "--bare"}); }

}  // namespace

BENCHMARK(gameFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bareFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return bare();
    self = std::filesystem::canonical("/proc/self/exe").string();
    if (!benchsupport::initInterleaved(argc, argv)) return 1;
    benchsupport::RatioReporter reporter("gameFirstFrame", "bareFirstFrame", "game", "bare SDL2");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const ProcessCost* game = costs.count("game") ? &costs["game"] : nullptr;
    const ProcessCost* plain = costs.count("bare") ? &costs["bare"] : nullptr;
    if (game && plain && median(plain->cpu) > 0 && median(plain->rssKb) > 0) {
        std::printf("median process CPU: game %.1f ms, bare SDL2 %.1f ms, ratio %.3f\n", median(game->cpu) * 1e3,
                    median(plain->cpu) * 1e3, median(game->cpu) / median(plain->cpu));
        std::printf("median peak resident memory: game %.1f MB, bare SDL2 %.1f MB, ratio %.3f\n",
                    median(game->rssKb) / 1024, median(plain->rssKb) / 1024, median(game->rssKb) / median(plain->rssKb));
    }
    benchmark::Shutdown();
    return 0;
}
