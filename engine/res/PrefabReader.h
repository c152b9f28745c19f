#pragma once
// Builds a template node tree from parsed prefab JSON (format in Prefab.h). Used by Resources;
// nested prefabs are fetched through it, so they come from its cache.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class LoadContext;
class Node;
class Resources;

class PrefabReader {
public:
    PrefabReader(Resources& resources, LoadContext& context) : resources_(resources), ctx_(context) {}

    // The whole tree with every reference resolved; null when the top level is not an object.
    std::unique_ptr<Node> read(const nlohmann::json& doc, const std::string& rootName);

private:
    // Makes the node described by j under parent (or as the root when parent is null).
    Node* build(const nlohmann::json& j, Node* parent, const std::string& defaultName, int depth,
                std::unique_ptr<Node>* rootOut);
    void readComponents(Node& node, const nlohmann::json& list);

    Resources& resources_;
    LoadContext& ctx_;
};

}  // namespace engine
