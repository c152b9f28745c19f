/*
 * Loads a settings file as one JSON object, reporting failure through error instead of exceptions.
 */
#include "server/cli/SettingsFile.h"

#include <fstream>
#include <sstream>

namespace server::cli {

std::optional<nlohmann::json> readSettingsObject(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value, which the next test catches.
    nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = path + " is not a JSON object";
        return std::nullopt;
    }
    return root;
}

}  // namespace server::cli
