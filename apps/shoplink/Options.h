#pragma once
// Command-line options of the game program.

#include <optional>
#include <string>
#include <vector>

namespace shoplink {

struct Options {
    bool headless = false;
    int frames = -1;           // -1: run until the window closes
    std::string screenshot;    // PNG written after the last frame
    std::string dataDir;
    std::string assetDir;
    std::string settingsPath;
    int width = 540;
    int height = 960;
    bool sizeGiven = false;    // --size was given: headless, it is the picture's size too
    bool demo = false;         // the engine demo scene instead of the game
    int botLevels = 0;         // > 0: the bot plays that many levels headless, then peak memory is printed
    bool draw = false;         // headless: draw every frame, as a window would
    bool help = false;
};

// Parses argv; on a bad argument returns nullopt and sets error.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace shoplink
