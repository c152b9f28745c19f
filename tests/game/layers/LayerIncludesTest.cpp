// The layers the build is cut into hold only while no include goes the wrong way: a lower layer
// that names an upper header compiles today (one program links everything) and tangles the
// house tomorrow. This reads every source file of the tree and checks each quoted include.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A place in the tree and what it may include. Ranks order the game's layers; a file may
// include its own rank and below, plus the extra areas its row names.
struct Area {
    const char* prefix;
    const char* name;
    int rank;  // game layers 1..4; other areas 0 (no game layer)
};

// Longest prefix wins, so game/standins and game/framework/view are told apart from game/.
constexpr Area kAreas[] = {
    {"engine/", "engine", 0},
    {"protocol/", "protocol", 0},
    {"server/", "server", 0},
    {"game/framework/", "base", 1},
    {"game/config/", "domain", 2},
    {"game/data/", "domain", 2},
    {"game/net/", "domain", 2},
    {"game/cashout/", "domain", 2},
    {"game/services/", "domain", 2},
    {"game/core/", "play", 3},
    {"game/dialogs/", "play", 3},
    {"game/share/", "play", 3},
    {"game/app/", "app", 4},
    {"game/standins/", "standins", 0},
};

std::optional<Area> areaOf(const std::string& path) {
    std::optional<Area> best;
    for (const Area& a : kAreas) {
        const std::string p = a.prefix;
        if (path.compare(0, p.size(), p) == 0 && (!best || p.size() > std::string(best->prefix).size())) best = a;
    }
    return best;
}

// Why `from` may not include `to`, or empty when it may. Paths are relative to the source root.
std::string wrongWay(const std::string& from, const std::string& to) {
    const auto src = areaOf(from);
    const auto dst = areaOf(to);
    if (!src || !dst) return {};  // apps/, tests/, tools/, bench/ and system headers are free
    const std::string s = src->name, d = dst->name;
    if (s == d) return {};
    if (s == "engine") return "the engine includes nothing above it";
    if (s == "protocol") return d == "engine" ? "" : "protocol needs only the engine";
    if (s == "server") return (d == "protocol" || d == "engine") ? "" : "the server shares only protocol/ with the game";
    // From here on `from` is in the game.
    if (d == "server") return "the game talks to the server over the wire only";
    if (d == "engine" || d == "protocol") return {};
    if (d == "standins") return "game code reaches the desktop stand-ins only through their interfaces";
    if (s == "standins") return dst->rank <= 2 ? "" : "stand-ins implement domain interfaces and see no higher layer";
    if (dst->rank > src->rank) return s + " may not include the higher layer " + d;
    return {};
}

const fs::path kRoot = SHOPLINK_SOURCE_DIR;

struct Include {
    std::string file;
    int line;
    std::string header;
};

std::vector<Include> includesUnder(const std::vector<std::string>& tops) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> out;
    for (const std::string& top : tops) {
        if (!fs::exists(kRoot / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string text;
            const std::string rel = fs::relative(entry.path(), kRoot).generic_string();
            for (int n = 1; std::getline(in, text); ++n) {
                std::smatch m;
                if (std::regex_search(text, m, quoted)) out.push_back({rel, n, m[1]});
            }
        }
    }
    return out;
}

TEST(LayerRules, TellTheWrongWayFromTheRightOne) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"game/framework/view/PanelBase.cpp", "game/core/level/ModeSelection.h", false},
        {"game/framework/view/PanelBase.cpp", "game/framework/util/Singleton.h", true},
        {"game/data/UserNetData.cpp", "game/app/settings/Panel_Setting.h", false},
        {"game/core/level/GameMng.cpp", "game/net/OfflineManager.h", true},
        {"game/core/level/GameMng.cpp", "game/app/startup/Main.h", false},
        {"game/app/startup/Main.cpp", "game/core/level/GameMng.h", true},
        {"game/services/ads/TopBannerAd.cpp", "game/standins/ads/SimulatedAdSdk.h", false},
        {"game/app/startup/Main.cpp", "game/standins/host/DesktopHost.h", false},
        {"game/standins/ads/SimulatedAdSdk.cpp", "game/services/ads/AdSdk.h", true},
        {"game/standins/ads/AdScreenView.cpp", "game/core/level/GameMng.h", false},
        {"engine/scene/Node.cpp", "game/framework/util/Singleton.h", false},
        {"engine/net/Http.cpp", "protocol/Envelope.h", false},
        {"protocol/Envelope.cpp", "engine/crypto/Aes.h", true},
        {"server/http/Routes.cpp", "protocol/Envelope.h", true},
        {"server/http/Routes.cpp", "game/data/LocalStore.h", false},
        {"game/net/CommHttpManager.cpp", "server/store/Store.h", false},
        {"apps/shoplink/GameStart.cpp", "game/standins/ads/AdDebugKeys.h", true},
        {"tests/game/layers/LayerIncludesTest.cpp", "game/app/startup/Main.h", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrongWay(c.from, c.to).empty(), c.allowed) << c.from << " -> " << c.to;
    }
}

TEST(LayerRules, NoIncludeInTheTreeCrossesALayerTheWrongWay) {
    const auto includes = includesUnder({"engine", "protocol", "server", "game"});
    ASSERT_FALSE(includes.empty()) << "no sources found under " << kRoot;
    std::string report;
    for (const Include& inc : includes) {
        const std::string why = wrongWay(inc.file, inc.header);
        if (!why.empty()) report += inc.file + ":" + std::to_string(inc.line) + " includes " + inc.header + " (" + why + ")\n";
    }
    EXPECT_TRUE(report.empty()) << report;
}

TEST(LayerRules, GameCodeNamesNoPlatformLibrary) {
    // SDL belongs to the engine's backend; the game speaks the engine's own types.
    static const std::regex platform(R"(\bSDL_|SDLK_|#\s*include\s*<SDL)");
    std::string report;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "game")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            if (std::regex_search(text, platform))
                report += fs::relative(entry.path(), kRoot).generic_string() + ":" + std::to_string(n) + "\n";
        }
    }
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
