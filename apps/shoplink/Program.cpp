/*
 * Runs the program from its arguments to its exit code. runShoplink parses the options, builds the
 * engine configuration, creates the engine, locks the data directory and only then starts the demo
 * or the game. After that either the bot steps the engine and a report is printed, or the engine
 * runs its own loop for the requested frames. Both ways end with the screenshot, which needs the
 * engine still alive. Bad arguments give 2; a directory that cannot be locked or a failed
 * screenshot gives 1.
 */
#include "apps/shoplink/Program.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "apps/shoplink/BotLevels.h"
#include "apps/shoplink/DemoScene.h"
#include "apps/shoplink/GameStart.h"
#include "apps/shoplink/Options.h"
#include "apps/shoplink/Screenshot.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/DirectoryLock.h"

namespace shoplink {
namespace {

std::string fixed1(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Writes the screenshot if one was asked for; false (said on err) when it could not be.
bool screenshotIfAsked(engine::Engine& engine, const Options& options, std::ostream& err) {
    // No screenshot asked for counts as success, so callers can test the result without checking
    // the option.
    if (options.screenshot.empty()) return true;
    std::string why;
    if (!writeScreenshot(engine, options.screenshot, why)) {
        engine::Log::error("shoplink", "could not write the screenshot " + options.screenshot + ": " + why);
        err << "shoplink: could not write the screenshot " << options.screenshot << ": " << why << "\n";
        return false;
    }
    engine::Log::info("shoplink", "screenshot written to " + options.screenshot);
    return true;
}

int playBot(engine::Engine& engine, const Options& options, std::ostream& out, std::ostream& err) {
    // Only what went wrong is echoed; the level lines below are the run's report.
    engine::Log::setEcho(false);
    // The earlier sink is kept so that it can be put back after the report; this one refers to the
    // caller's err stream.
    engine::Log::Sink previous = engine::Log::setSink([&err](const engine::LogRecord& r) {
        if (r.level != engine::LogLevel::Info) err << r.line << "\n";
    });
    const auto wallStart = std::chrono::steady_clock::now();
    // Read after the start-up call but before the bot steps a frame, as the baseline for the
    // report.
    const long rssAtStart = currentRssKb();
    // The run stops at 3600 game seconds even if levels are missing; finished is then false and
    // the exit code 1.
    BotRun run = playBotLevels(engine, options.botLevels, 3600, [&out](const BotLevel& l) {
        // Each level's line as it happens, also into a file.
        out << "level " << l.shopId << "-" << l.level << (l.won ? " won" : " lost") << " at " << fixed1(l.gameSeconds)
            << " s game time, resident " << fixed1(l.rssKb / 1024.0) << " MB" << std::endl;
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    int won = 0;
    for (const auto& l : run.levels) won += l.won ? 1 : 0;
    // Memory is in KiB, so 1536 prints as 1.5 MB. Taking the larger of peak and current still
    // gives a figure when the peak is unknown and reads 0.
    out << "bot: " << run.levels.size() << " levels (" << won << " won) in " << fixed1(run.gameSeconds)
        << " s game time, " << fixed1(wall) << " s wall; drawing " << (engine.config().drawFrames ? "on" : "off")
        << "; resident " << fixed1(rssAtStart / 1024.0) << " MB before the first frame; peak resident memory "
        << fixed1(std::max(run.peakRssKb, currentRssKb()) / 1024.0) << " MB" << std::endl;
    bool shot = screenshotIfAsked(engine, options, err);
    engine::Log::setSink(std::move(previous));
    engine::Log::setEcho(true);
    return run.finished && shot ? 0 : 1;
}

}  // namespace

std::string anotherGameMessage(const std::string& dataDir) { return "another ShopLink is running on " + dataDir; }

int runShoplink(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    auto options = parseOptions(args, error);
    if (!options) {
        err << "shoplink: " << error << "\n\n" << usage();
        return 2;
    }
    if (options->help) {
        out << usage();
        return 0;
    }

    engine::EngineConfig config;
    config.backend = options->headless ? engine::BackendKind::Headless : engine::BackendKind::Sdl;
    // Headless runs are reproducible: a manual clock advancing one 1/60 s frame at a time.
    config.manualClock = options->headless;
    // A window session draws fresh randomness (device ids, boards); headless runs keep the fixed seed.
    if (!options->headless) config.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    // A plain headless run skips drawing; --draw or a requested screenshot turns it on.
    config.drawFrames = options->headless && (options->draw || !options->screenshot.empty());
    config.dataDir = options->dataDir;
    config.assetDir = options->assetDir;
    config.settingsPath = options->settingsPath;
    config.windowWidth = options->width;
    config.windowHeight = options->height;
    // Without --size the configuration keeps its own surface size instead of taking the window's
    // 540x960.
    if (options->headless && options->sizeGiven) {
        config.surfaceWidth = options->width;
        config.surfaceHeight = options->height;
    }

    engine::Engine engine(config);
    // Held until the program ends; the kernel lets go of it however the program ends.
    engine::DirectoryLock lock;
    // The engine is asked for the directory because the option may be empty. Locking comes before
    // any scene is started, so a second game on the same directory ends here with a message.
    switch (lock.lock(engine.dataDir())) {
    case engine::DirectoryLock::Result::Locked: break;
    case engine::DirectoryLock::Result::HeldElsewhere:
        err << "shoplink: " << anotherGameMessage(engine.dataDir()) << "\n";
        return 1;
    case engine::DirectoryLock::Result::Failed:
        err << "shoplink: cannot use the data directory: " << lock.error() << "\n";
        return 1;
    }

    if (options->demo) {
        startDemo(engine);
    } else {
        startGame(engine);
    }
    // The bot steps the frames itself, so engine.run and the --frames count play no part in this
    // branch.
    if (options->botLevels > 0) return playBot(engine, *options, out, err);

    int frames = options->frames;
    // A headless run has no window to close, so without --frames it stops after one frame; with a
    // window, -1 is passed on and means no limit.
    if (frames < 0 && options->headless) frames = 1;
    int code = engine.run(frames);
    // A failed screenshot replaces the engine's own exit code with 1.
    if (!screenshotIfAsked(engine, *options, err)) return 1;
    return code;
}

}  // namespace shoplink
