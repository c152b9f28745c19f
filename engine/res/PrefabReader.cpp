/*
 * Turns parsed prefab JSON into a tree of nodes and reports problems through a load context. The
 * read starts build on the top-level object; build makes one node, applies its fields, passes its
 * components to registered readers and calls itself for the children. A nested prefab goes back
 * through Resources, which parses it with a reader and context of its own. The context carries a
 * current node and component that label messages, so the code resets them as it moves on. A bad
 * component or child costs a warning while the rest of the tree is still built.
 */
#include "engine/res/PrefabReader.h"

#include <exception>

#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {
// Deeper trees are not made by hand; the cap keeps a broken or hostile file off the stack limit.
constexpr int kMaxDepth = 64;
constexpr const char* kDefaultNodeName = "GameObject";
}  // namespace

std::unique_ptr<Node> PrefabReader::read(const nlohmann::json& doc, const std::string& rootName) {
    if (!doc.is_object()) {
        ctx_.error("the top level is not a node object");
        return nullptr;
    }
    std::unique_ptr<Node> root;
    build(doc, nullptr, rootName, 0, &root);
    if (!root) return nullptr;
    ctx_.setNode(nullptr);
    ctx_.setComponent("");
    ctx_.finish(*root);
    return root;
}

// Attaches the new node before filling it in, and returns a pointer that does not own it. With a
// null parent the node goes to rootOut, which must then be non-null; otherwise rootOut is unused.
Node* PrefabReader::build(const nlohmann::json& j, Node* parent, const std::string& defaultName, int depth,
                          std::unique_ptr<Node>* rootOut) {
    std::unique_ptr<Node> owned;
    ctx_.setComponent("");
    // The nested path is read raw: its problems are reported once the node exists, so the
    // warning names this node and not the one read before it.
    const auto prefabIt = j.find("prefab");
    const bool hasPrefab = prefabIt != j.end() && !prefabIt->is_null();
    const bool prefabIsText = hasPrefab && prefabIt->is_string();
    const std::string nestedPath = prefabIsText ? prefabIt->get<std::string>() : std::string();
    std::shared_ptr<Prefab> nested = nestedPath.empty() ? nullptr : resources_.loadPrefab(nestedPath);
    if (nested) {
        owned = nested->instantiate();
        owned->setName(nested->root().name());  // nested copies keep their own name
    } else if (!nestedPath.empty()) {
        auto slash = nestedPath.rfind('/');
        owned = std::make_unique<Node>(nestedPath.substr(slash == std::string::npos ? 0 : slash + 1));
    } else {
        owned = std::make_unique<Node>(defaultName);
    }
    // Taken before the move below empties owned.
    Node* node = owned.get();
    if (parent) parent->addChild(std::move(owned));
    else *rootOut = std::move(owned);
    ctx_.setNode(node);

    // From here on a field is set only when the JSON has it, so a nested copy on layer 5 stays on
    // 5 if "layer" is absent.
    if (ctx_.has(j, "name")) node->setName(ctx_.string(j, "name", node->name()));
    if (hasPrefab && !prefabIsText) ctx_.string(j, "prefab");  // logs the wrong type
    else if (!nestedPath.empty() && !nested)
        ctx_.warn("prefab", "no prefab at \"" + nestedPath + "\"; an empty node stands in");
    if (ctx_.has(j, "active")) node->setActive(ctx_.boolean(j, "active", node->activeSelf()));
    if (ctx_.has(j, "layer")) node->setLayer(ctx_.integer(j, "layer", node->layer()));
    if (ctx_.has(j, "tag")) node->setTag(ctx_.string(j, "tag", node->tag()));
    if (ctx_.has(j, "position")) node->setLocalPosition(ctx_.vec3(j, "position", node->localPosition(), false));
    if (ctx_.has(j, "scale")) node->setLocalScale(ctx_.vec3(j, "scale", node->localScale(), true));
    if (ctx_.has(j, "rotation")) node->setLocalEulerAngles(ctx_.vec3(j, "rotation", node->localEulerAngles(), false));

    // Components and children listed here are added to those a nested copy already has.
    if (auto it = j.find("components"); it != j.end() && !it->is_null()) {
        if (it->is_array()) readComponents(*node, *it);
        else ctx_.warn("components", "expected an array of component objects");
    }

    if (auto it = j.find("children"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            ctx_.warn("children", "expected an array of node objects");
        } else if (depth + 1 > kMaxDepth) {
            // The root has depth 0, so a node at depth 64 is kept and its children are dropped. A
            // nested prefab counts from 0 again in its own read.
            ctx_.warn("children", "nesting deeper than " + std::to_string(kMaxDepth) + " levels is cut off");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) {
                const auto& child = (*it)[i];
                if (!child.is_object()) {
                    // Building an earlier child has moved the context to that child, so it is
                    // pointed back at the parent.
                    ctx_.setNode(node);
                    ctx_.setComponent("");
                    ctx_.warn("children[" + std::to_string(i) + "]", "expected a node object; skipped");
                    continue;
                }
                build(child, node, kDefaultNodeName, depth + 1, nullptr);
            }
        }
    }
    return node;
}

void PrefabReader::readComponents(Node& node, const nlohmann::json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        ctx_.setNode(&node);
        ctx_.setComponent("");
        std::string slot = "components[" + std::to_string(i) + "]";
        if (!c.is_object()) {
            ctx_.warn(slot, "expected a component object; skipped");
            continue;
        }
        auto t = c.find("type");
        if (t == c.end() || !t->is_string()) {
            ctx_.warn(slot, "has no \"type\" string; skipped");
            continue;
        }
        const std::string& type = t->get_ref<const std::string&>();
        const ComponentRegistry::Reader* reader = resources_.components().find(type);
        if (!reader) {
            ctx_.warn(slot, "unknown component type \"" + type + "\"; skipped");
            continue;
        }
        ctx_.setComponent(type);
        // Stays null if the reader throws; "enabled" is then ignored and the loop goes on to the
        // next component.
        Component* made = nullptr;
        try {
            made = (*reader)(node, c, ctx_);
        } catch (const std::exception& e) {
            ctx_.warn("(reader)", std::string("failed: ") + e.what());
        } catch (...) {
            ctx_.warn("(reader)", "failed");
        }
        if (made && ctx_.has(c, "enabled")) made->setEnabled(ctx_.boolean(c, "enabled", true));
        ctx_.setNode(&node);
    }
    // Keeps warnings about the children from being labelled with the last component.
    ctx_.setComponent("");
}

}  // namespace engine
