#pragma once
// The description of a particle effect, read from JSON (an effect file such as
// assets/Effects/<name>.json, or the members of a ParticleEffect component in a prefab).
// Every member is optional:
//
//   {
//     "sprite": "Texture/fx/star",       none: square particles in the colour
//     "duration": 1.0, "looping": false, emission time of one cycle, seconds
//     "startDelay": 0,
//     "rate": 20,                          particles per second while emitting
//     "bursts": [{"time": 0, "count": 10 | [min, max]}],   time within the cycle, [0, duration)
//     "maxParticles": 100,                 alive at once; emission beyond it is dropped
//     "lifetime": [0.5, 1.0],              ranges are [min, max] or a single number
//     "speed": [100, 200],                 units per second
//     "direction": 90, "spread": 30,       cone: direction +- spread / 2, degrees, 0 = +x, 90 = up
//     "emitRadius": 0,                     start inside a circle of this radius
//     "gravity": [0, -500],                units per second squared
//     "startSize": [20, 30], "endSize": 0, end size absent: the start size all along
//     "startRotation": [0, 360], "angularVelocity": 0,   degrees, degrees per second
//     "startColor": "#FFFFFFFF", "endColor": "#FFFFFF00",  end colour absent: the start colour
//     "space": "local" | "world",          world: emitted particles stay where they were put
//     "playOnAwake": true
//   }
//
// Units are those of the effect's node (canvas units in UI).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class LoadContext;
class Resources;

struct ParticleBurst {
    float time = 0;
    int minCount = 0;
    int maxCount = 0;
};

struct ParticleData {
    std::shared_ptr<Sprite> sprite;
    float duration = 1;
    bool looping = false;
    float startDelay = 0;
    float rate = 0;
    std::vector<ParticleBurst> bursts;
    int maxParticles = 100;
    Vec2 lifetime{1, 1};
    Vec2 speed{0, 0};
    float direction = 90;
    float spread = 0;
    float emitRadius = 0;
    Vec2 gravity{0, 0};
    Vec2 startSize{10, 10};
    bool hasEndSize = false;
    Vec2 endSize{10, 10};
    Vec2 startRotation{0, 0};
    Vec2 angularVelocity{0, 0};
    Color startColor = Color::white();
    bool hasEndColor = false;
    Color endColor = Color::white();
    bool worldSpace = false;
    bool playOnAwake = true;

    // Reads the members above from an object; bad members are logged through ctx and keep
    // their defaults.
    static ParticleData parse(const nlohmann::json& obj, LoadContext& ctx);
    // An effect file, shared while used; null when missing (silently) or not JSON (logged).
    static std::shared_ptr<const ParticleData> load(Resources& resources, const std::string& path);
};

}  // namespace engine
