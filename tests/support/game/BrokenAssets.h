#pragma once
// A copy of the game's asset folder in which one skin is broken in a chosen way: every other
// entry is a symbolic link to the real one, so making it is cheap. Used to show that a view
// whose skin lacks what its code needs is treated as missing, and that the game moves on.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brokenassets {

enum class Break { Missing, Truncated, WrongTypes, HalfTheNodes };

inline const char* NameOf(Break b) {
    switch (b) {
        case Break::Missing: return "Missing";
        case Break::Truncated: return "Truncated";
        case Break::WrongTypes: return "WrongTypes";
        case Break::HalfTheNodes: return "HalfTheNodes";
    }
    return "?";
}

inline const std::vector<Break>& AllBreaks() {
    static const std::vector<Break> all = {Break::Missing, Break::Truncated, Break::WrongTypes, Break::HalfTheNodes};
    return all;
}

inline std::filesystem::path RealAssets() {
    if (const char* env = std::getenv("SHOPLINK_ASSET_DIR"); env && *env) return env;
    return SHOPLINK_DEFAULT_ASSET_DIR;
}

namespace detail {
// Every node's name becomes a number and its active flag a word: the reader keeps its defaults.
inline void WrongTypes(nlohmann::json& node) {
    if (!node.is_object()) return;
    if (node.contains("name")) node["name"] = 7;
    if (node.contains("active")) node["active"] = "yes";
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (auto& c : *it) WrongTypes(c);
}
// Every list of children loses its second half.
inline void Halve(nlohmann::json& node) {
    if (!node.is_object()) return;
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
        it->get_ref<nlohmann::json::array_t&>().resize(it->size() / 2);
        for (auto& c : *it) Halve(c);
    }
}

inline void Mirror(const std::filesystem::path& real, const std::filesystem::path& out,
                   const std::vector<std::string>& parts, std::size_t depth, Break how) {
    namespace fs = std::filesystem;
    fs::create_directories(out);
    for (const auto& entry : fs::directory_iterator(real)) {
        const std::string name = entry.path().filename().string();
        if (name != parts[depth]) {
            fs::create_symlink(entry.path(), out / name);
            continue;
        }
        if (depth + 1 < parts.size()) {
            Mirror(entry.path(), out / name, parts, depth + 1, how);
            continue;
        }
        if (how == Break::Missing) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        if (how == Break::Truncated) {
            body.resize(body.size() / 2);
        } else {
            nlohmann::json doc = nlohmann::json::parse(body);
            if (how == Break::WrongTypes) WrongTypes(doc);
            else Halve(doc);
            body = doc.dump(1);
        }
        std::ofstream(out / name, std::ios::binary) << body;
    }
}
}  // namespace detail

// Fills `out` with the real assets, the file at `relative` ("Panel/Vc.json") broken by `how`.
inline void Make(const std::filesystem::path& out, const std::string& relative, Break how) {
    std::vector<std::string> parts;
    for (const auto& p : std::filesystem::path(relative)) parts.push_back(p.string());
    detail::Mirror(RealAssets(), out, parts, 0, how);
}

}  // namespace brokenassets
