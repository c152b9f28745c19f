#pragma once
// The data a SkeletonAnimation plays: a set-up pose of parts and named animations of keyframed
// timelines. Read from JSON (usually assets/Spine/<name>.json) and shared by every animation
// that uses the same file.
//
//   {
//     "parts": [                         draw order: later parts are drawn on top
//       {"name": "body", "sprite": "Texture/customer/body", "parent": "",   parent: an earlier part
//        "position": [x, y], "rotation": deg, "scale": [x, y] | n, "color": "#RRGGBBAA",
//        "size": [w, h]}                  UI parts only; default: the sprite's pixel size
//     ],
//     "animations": {
//       "idle": {"duration": 1.0,          default: the time of the last key
//                "timelines": [
//                  {"part": "body", "property": "position" | "rotation" | "scale" | "color" | "sprite",
//                   "interpolation": "linear" | "stepped",        default linear; sprite is always stepped
//                   "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 12], "interpolation": "stepped"}]}
//                ]}
//     }
//   }
//
// A key's own "interpolation" rules the stretch from it to the next key. Values: position
// [x, y] or [x, y, z]; rotation degrees about z (interpolated as numbers, so 0 -> 360 is a full
// turn); scale [x, y] or a number; color as in prefabs; sprite an asset path ("" hides the part).
// Bad members are logged with the file and skipped, as prefab members are.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class LoadContext;
class Resources;

enum class SkeletonProperty { Position, Rotation, Scale, Color, Sprite };

struct SkeletonKey {
    float time = 0;
    float value[4] = {0, 0, 0, 0};   // position x y z, rotation in [0], scale x y, colour r g b a
    std::shared_ptr<Sprite> sprite;  // sprite keys; null hides the part
    bool stepped = false;            // hold this value until the next key
};

struct SkeletonTimeline {
    int part = 0;
    SkeletonProperty property = SkeletonProperty::Position;
    std::vector<SkeletonKey> keys;   // sorted by time
};

struct SkeletonAnimationClip {
    std::string name;
    float duration = 0;
    std::vector<SkeletonTimeline> timelines;
};

struct SkeletonPart {
    std::string name;
    int parent = -1;                 // index of an earlier part, or -1 for the skeleton's node
    std::shared_ptr<Sprite> sprite;
    Vec3 position;
    float rotation = 0;
    Vec3 scale{1, 1, 1};
    Color color = Color::white();
    Vec2 size;                       // UI parts; zero: the sprite's pixel size
};

class SkeletonData {
public:
    // Cached while used; null when the file is missing (silently) or not JSON (logged).
    static std::shared_ptr<const SkeletonData> load(Resources& resources, const std::string& path);
    // From parsed JSON; never null for an object (bad parts are logged and left out).
    static std::shared_ptr<SkeletonData> parse(const nlohmann::json& doc, LoadContext& ctx);

    const std::string& path() const { return path_; }
    const std::vector<SkeletonPart>& parts() const { return parts_; }
    const std::vector<SkeletonAnimationClip>& animations() const { return animations_; }
    const SkeletonAnimationClip* findAnimation(std::string_view name) const;
    int findPart(std::string_view name) const;

    // Value of a timeline at time t (clamped to its keys); out gets 4 floats, sprite keys set
    // *sprite instead.
    static void sample(const SkeletonTimeline& timeline, float t, float out[4], std::shared_ptr<Sprite>* sprite);
    // The sprite a sprite timeline shows at time t, as sample() gives it, without copying it;
    // null for a timeline without keys.
    static const std::shared_ptr<Sprite>* spriteAt(const SkeletonTimeline& timeline, float t);

private:
    std::string path_;
    std::vector<SkeletonPart> parts_;
    std::vector<SkeletonAnimationClip> animations_;
};

}  // namespace engine
