#pragma once
// BoardArt: the board's pictures and templates by resource path, with drawn stand-ins where an
// asset is missing, so a board always shows something a player can read.
//
// Pictures are asked through ResourceMgr (cached; a miss is logged once there with its path).
// A missing goods picture becomes a rounded tile in a colour and shape of its own kind, a
// missing prop picture a dark tile with the prop's sign; other misses a plain shape.
//
// Templates ("Prefabs/gameItem", "Prefabs/grid", "Prefabs/hand", "Prefabs/xiaochu",
// "Prefabs/great", "Prefabs/Effect/<name>", ...) come from their prefab when it exists;
// otherwise the built-in stand-in of that path is made (logged once per path) with the same
// child names the board looks for. Stand-ins are drawn for the engine in use; nothing is shared
// between engines.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {
class Engine;
}

class BoardArt {
public:
    // Length of the line picture at scale 1 (a straight step of 1.28 is drawn at scale 0.47).
    static constexpr float kLineLength = 2.72f;

    static std::shared_ptr<engine::Sprite> TilePicture(const std::string& path, int kind);
    static std::shared_ptr<engine::Sprite> GlowPicture(const std::string& path);
    static std::shared_ptr<engine::Sprite> PropPicture(const std::string& path, int type);
    // A picture by path, or the named stand-in ("disc", "ring", "panel", "cell", ...).
    static std::shared_ptr<engine::Sprite> Picture(const std::string& path, std::string_view standIn);

    // A fresh copy of the template at the path, or of its built-in stand-in; null only for a
    // path the board has no stand-in for (logged).
    static std::unique_ptr<engine::Node> Instantiate(const std::string& path);
    // The board object with its camera and board root, built in code.
    static std::unique_ptr<engine::Node> MakeGameObj(engine::Engine& engine);

    // One warning naming the node and the child part it lacks.
    static void LogMissingPart(const engine::Node& where, std::string_view part);

    // Stand-in pictures by name, drawn on first use for the current engine.
    static std::shared_ptr<engine::Sprite> StandIn(std::string_view name);
    static std::shared_ptr<engine::Sprite> GoodsStandIn(int kind);
    static std::shared_ptr<engine::Sprite> PropStandIn(int type);
    // Fill colour of a goods kind's stand-in.
    static engine::Color KindColor(int kind);
};
