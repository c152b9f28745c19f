// shoplink: the game program.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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
    config.drawFrames = options->headless && !options->screenshot.empty();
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
