/*
 * Turns the program's arguments into an Options value, or into one error message for the first
 * argument it cannot accept. The parser walks the list once from left to right; an option that
 * takes a value consumes the next argument too, and a repeated option overwrites the earlier one.
 * Numbers must fill their whole argument and pass a range check. The help text is kept here as
 * well, so a changed default or limit has to be changed in both places.
 */
#include "apps/shoplink/Options.h"

#include <charconv>

namespace shoplink {
namespace {
// A headless picture of this size is 64 MiB of pixels; beyond it a typo costs gigabytes.
constexpr int kMaxSide = 4096;

// True only when the whole string is one int: "12" passes, while "", "12x", "+5" and a value too
// large for int fail. A minus sign is accepted, so callers check the range. On "12x" out already
// holds 12 despite the failure; parseOptions then returns nullopt and drops the half-filled
// options.
bool toInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::string usage() {
    return "Usage: shoplink [options]\n"
           "  --headless           run without a window (drawing off-screen when a screenshot is asked)\n"
           "  --frames N           stop after N frames (headless runs advance 1/60 s a frame)\n"
           "  --screenshot FILE    write the last frame to FILE (PNG); exits 1 if it cannot be written\n"
           "  --data-dir DIR       save data and settings directory (default $XDG_DATA_HOME/shoplink);\n"
           "                       one running game per directory\n"
           "  --assets DIR         resource directory (default: the built-in assets)\n"
           "  --settings FILE      settings file (default <data dir>/settings.json)\n"
           "  --size WxH           window size in pixels (default 540x960); headless, the size of the\n"
           "                       drawn picture (default 1080x1920)\n"
           "  --demo               show the engine demo scene instead of the game\n"
           "  --bot-levels N       headless: the bot plays N levels from the start-up on (offline), then\n"
           "                       prints each level, the game time and the peak resident memory\n"
           "  --draw               headless: draw every frame off-screen, as a window would\n"
           "  --help               show this text\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Advancing i here keeps the loop from reading the value as an option of its own.
            out = args[++i];
            // An empty path would quietly mean "the default" (or the current directory).
            if (out.empty()) {
                error = a + " needs a value, got an empty one";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after the help flag, so a bad argument behind it is still reported
            // as an error.
            o.help = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--draw") {
            o.draw = true;
        } else if (a == "--bot-levels") {
            if (!value(v)) return std::nullopt;
            // 0 is refused because it is the field's default and means no bot run.
            if (!toInt(v, o.botLevels) || o.botLevels < 1) {
                error = "--bot-levels needs a whole number >= 1, got \"" + v + "\"";
                return std::nullopt;
            }
            // The bot run implies headless, wherever the option stands among the arguments.
            o.headless = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // Negative counts are refused because -1 in this field means that no count was given.
            if (!toInt(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number >= 0, got \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetDir)) return std::nullopt;
        } else if (a == "--settings") {
            if (!value(o.settingsPath)) return std::nullopt;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            // For "540x960" the first x is at 3, giving "540" and "960"; in "540x960x2" the second
            // part is "960x2" and fails. The npos test must come first, since the substr calls
            // rely on a found x.
            if (x == std::string::npos || !toInt(v.substr(0, x), o.width) || !toInt(v.substr(x + 1), o.height) ||
                o.width < 90 || o.height < 160 || o.width > kMaxSide || o.height > kMaxSide) {
                error = "--size needs WxH from 90x160 to " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) +
                        ", got \"" + v + "\"";
                return std::nullopt;
            }
            // Width and height alone cannot tell a given 540x960 from the defaults, and a headless
            // picture takes them only when they were given.
            o.sizeGiven = true;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace shoplink
