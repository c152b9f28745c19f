#pragma once
// What a component reader gets besides its JSON: typed member reads that log bad data with the
// file, node and member they came from and fall back to a default; sprite and resource lookups
// that log a missing path; and references to other nodes of the same prefab, given as slash
// paths relative to the prefab root and resolved after the whole tree is built.
//
// Every typed read follows one rule: an absent member (or null) gives the fallback silently; a
// member of the wrong type logs a warning and gives the fallback. Nothing here throws.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

class Node;
class Resources;
class AudioClip;
struct Sprite;

class LoadContext {
public:
    // source: the asset path of the file being read ("Panel/PanelTips"), named in every warning.
    LoadContext(Resources* resources, std::string source);

    Resources* resources() const { return resources_; }
    const std::string& source() const { return source_; }

    // The loader sets these so warnings can say where they come from.
    void setNode(const Node* node) { node_ = node; }
    void setComponent(std::string_view typeName) { component_ = typeName; }

    // One warning line: "<source>" node "<path>" <Component>.<member>: <problem>.
    void warn(std::string_view member, std::string_view problem) const;
    void error(std::string_view problem) const;
    int warningCount() const { return warnings_; }

    // ---- typed members of an object ----
    bool has(const nlohmann::json& obj, std::string_view key) const;
    float number(const nlohmann::json& obj, std::string_view key, float fallback) const;
    int integer(const nlohmann::json& obj, std::string_view key, int fallback) const;
    bool boolean(const nlohmann::json& obj, std::string_view key, bool fallback) const;
    std::string string(const nlohmann::json& obj, std::string_view key, std::string fallback = {}) const;
    // [x, y] (a single number n means [n, n]).
    Vec2 vec2(const nlohmann::json& obj, std::string_view key, Vec2 fallback) const;
    // [x, y] or [x, y, z]; a number n means [n, n, n] when uniformNumber, else [0, 0, n]
    // (a bare rotation is about z).
    Vec3 vec3(const nlohmann::json& obj, std::string_view key, Vec3 fallback, bool uniformNumber) const;
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
    Color color(const nlohmann::json& obj, std::string_view key, Color fallback) const;
    // [min, max] or a single number for both.
    Vec2 range(const nlohmann::json& obj, std::string_view key, Vec2 fallback) const;
    // A string member that must be one of the names; case-sensitive.
    template <class E>
    E enumeration(const nlohmann::json& obj, std::string_view key,
                  std::initializer_list<std::pair<std::string_view, E>> names, E fallback) const;

    // ---- resources named by members ----
    // Empty or absent: null, silently. A path that does not load: a warning naming this file,
    // the member and the missing path; null.
    std::shared_ptr<Sprite> sprite(const nlohmann::json& obj, std::string_view key) const;
    std::shared_ptr<AudioClip> audio(const nlohmann::json& obj, std::string_view key) const;

    // ---- references inside the prefab ----
    // The member is a path relative to the prefab root ("" or "." is the root itself). assign
    // runs once the tree is complete, with the node, or with null after a warning when the path
    // leads nowhere. Absent member: assign is never called.
    void reference(const nlohmann::json& obj, std::string_view key, std::function<void(Node*)> assign);
    // Runs fn on the finished tree, after all references; for readers that need siblings built.
    void afterBuild(std::function<void(Node& root)> fn);
    // Called by the loader once the tree is built.
    void finish(Node& root);

    // Parses a colour value on its own; false when it is not one of the accepted forms.
    static bool parseColor(const nlohmann::json& value, Color& out);

private:
    const nlohmann::json* member(const nlohmann::json& obj, std::string_view key) const;
    void wrongType(std::string_view key, std::string_view expected, const nlohmann::json& got) const;

    struct Pending {
        std::string path;
        std::string where;  // warning context captured when the reference was read
        std::function<void(Node*)> assign;
    };

    Resources* resources_;
    std::string source_;
    const Node* node_ = nullptr;
    std::string component_;
    mutable int warnings_ = 0;
    std::vector<Pending> references_;
    std::vector<std::function<void(Node&)>> afterBuild_;
};

template <class E>
E LoadContext::enumeration(const nlohmann::json& obj, std::string_view key,
                           std::initializer_list<std::pair<std::string_view, E>> names, E fallback) const {
    const nlohmann::json* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        for (auto& [name, value] : names)
            if (s == name) return value;
    }
    std::string expected = "one of";
    for (auto& [name, value] : names) expected.append(" \"").append(name).append("\"");
    wrongType(key, expected, *v);
    return fallback;
}

}  // namespace engine
