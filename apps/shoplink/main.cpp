// shoplink: the game program.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "apps/shoplink/BotLevels.h"
#include "apps/shoplink/DemoScene.h"
#include "apps/shoplink/GameStart.h"
#include "apps/shoplink/Options.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = shoplink::parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "shoplink: %s\n\n%s", error.c_str(), shoplink::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(shoplink::usage().c_str(), stdout);
        return 0;
    }

    engine::EngineConfig config;
    config.backend = options->headless ? engine::BackendKind::Headless : engine::BackendKind::Sdl;
    // Headless runs are reproducible: a manual clock advancing one 1/60 s frame at a time.
    config.manualClock = options->headless;
    // A window session draws fresh randomness (device ids, boards); headless runs keep the fixed seed.
    if (!options->headless) config.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    config.drawFrames = options->headless && (options->draw || !options->screenshot.empty());
    config.dataDir = options->dataDir;
    config.assetDir = options->assetDir;
    config.settingsPath = options->settingsPath;
    config.windowWidth = options->width;
    config.windowHeight = options->height;

    engine::Engine engine(config);
    if (options->demo) {
        shoplink::startDemo(engine);
    } else {
        shoplink::startGame(engine);
    }

    if (options->botLevels > 0) {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each level's line as it happens, also into a file
        // Only what went wrong is echoed; the level lines below are the run's report.
        engine::Log::setEcho(false);
        engine::Log::setSink([](const engine::LogRecord& r) {
            if (r.level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", r.line.c_str());
        });
        const auto wallStart = std::chrono::steady_clock::now();
        const long rssAtStart = shoplink::currentRssKb();
        shoplink::BotRun run = shoplink::playBotLevels(engine, options->botLevels, 3600, [](const shoplink::BotLevel& l) {
            std::printf("level %d-%d %s at %.1f s game time, resident %.1f MB\n", l.shopId, l.level, l.won ? "won" : "lost",
                        l.gameSeconds, l.rssKb / 1024.0);
        });
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        int won = 0;
        for (const auto& l : run.levels) won += l.won ? 1 : 0;
        std::printf("bot: %zu levels (%d won) in %.1f s game time, %.1f s wall; drawing %s; resident %.1f MB before the "
                    "first frame; peak resident memory %.1f MB\n",
                    run.levels.size(), won, run.gameSeconds, wall, config.drawFrames ? "on" : "off", rssAtStart / 1024.0,
                    std::max(run.peakRssKb, shoplink::currentRssKb()) / 1024.0);
        if (!options->screenshot.empty() && !engine.screenshot(options->screenshot))
            engine::Log::error("shoplink", "could not write the screenshot " + options->screenshot);
        return run.finished ? 0 : 1;
    }

    int frames = options->frames;
    if (frames < 0 && options->headless) frames = 1;
    int code = engine.run(frames);

    if (!options->screenshot.empty()) {
        if (!engine.screenshot(options->screenshot)) {
            engine::Log::error("shoplink", "could not write the screenshot " + options->screenshot);
            return 1;
        }
        engine::Log::info("shoplink", "screenshot written to " + options->screenshot);
    }
    return code;
}
