/*
 * Judges the network by a route table read as text: IsReachable picks the file and loads it,
 * HasNonLoopbackRoute decides from the text alone. Nothing is sent, so a route counts even if no
 * host answers behind it.
 */
#include "game/app/settings/NetworkProbe.h"

#include <fstream>
#include <sstream>
#include <string>

#include "engine/loop/Engine.h"
#include "game/framework/util/SettingKeys.h"

namespace NetworkProbe {

bool HasNonLoopbackRoute(std::string_view routeTable) {
    std::istringstream in{std::string(routeTable)};
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        std::istringstream cols(line);
        std::string iface, destination, gateway;
        // A blank line, or one with a single word such as "eth0", fails a read and is skipped.
        if (!(cols >> iface >> destination >> gateway)) continue;
        if (iface != "lo") return true;
    }
    return false;
}

bool IsReachable() {
    engine::Engine* e = engine::Engine::current();
    std::string file = "/proc/net/route";
    if (e) {
        if (e->settings().get(setting::NetworkOffline)) return false;
        file = e->settings().get(setting::NetworkRouteFile);
    }
    std::ifstream in(file);
    // A table that cannot be opened counts as no network.
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    return HasNonLoopbackRoute(text.str());
}

}  // namespace NetworkProbe
