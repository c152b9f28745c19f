#pragma once
// A prefab or skin: a node tree read once from JSON into a template that lives in no scene,
// copied into scenes by instantiate().
//
// File format (assets/<path>.json; every member is optional):
//
//   {
//     "name": "PanelTips",             node name; the root defaults to the file's last path part
//     "active": true,
//     "layer": 5,                      5 is "UI"
//     "tag": "",
//     "position": [x, y] | [x, y, z],  local position
//     "scale": [x, y, z] | [x, y] | n, a number scales all three axes
//     "rotation": [x, y, z] | n,       Euler degrees; a number is about z
//     "components": [ {"type": "Image", "enabled": true, ...members of that type...}, ... ],
//     "children": [ {...node...}, ... ]
//   }
//
// A node may instead stand for another prefab: {"prefab": "Panel/Other", ...}. The other
// prefab's tree is copied in its place; members given beside "prefab" override its root ("name",
// "active", "layer", "tag", transform), "components" are added to that root and "children"
// appended to it. A prefab that includes itself, directly or not, is cut off with an error.
//
// Components are built by the readers of a ComponentRegistry, by "type". Member values:
//   colours    "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] with floats 0..1
//   sprites    asset paths without extension ("Texture/ui/panel")
//   references paths relative to the prefab root ("Bg/Fill"; "" is the root; inside a nested
//              prefab, relative to that prefab's own root), resolved after the
//              whole tree is built, so they may point at nodes that come later in the file
//
// Bad data never stops a load: unknown members are ignored; a member of the wrong type, an
// unknown component type or a sprite path that does not load is logged as a warning naming the
// prefab path and the member, and the rest loads. Only a file that is not JSON, or whose top
// level is not an object, fails the load (an error naming the path).

#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace engine {

class Prefab {
public:
    Prefab(std::string path, std::unique_ptr<Node> root) : path_(std::move(path)), root_(std::move(root)) {}

    // The asset path it was loaded by ("Panel/PanelTips").
    const std::string& path() const { return path_; }
    // The template tree; it is never live, so its components get no life-cycle calls.
    const Node& root() const { return *root_; }
    // Warnings logged while reading it (0: the file is clean).
    int warningCount() const { return warnings_; }
    void setWarningCount(int n) { warnings_ = n; }

    // A fresh copy of the template, with the "(Clone)" suffix on its root and no parent.
    std::unique_ptr<Node> instantiate() const { return root_->clone(); }

private:
    std::string path_;
    std::unique_ptr<Node> root_;
    int warnings_ = 0;
};

}  // namespace engine
