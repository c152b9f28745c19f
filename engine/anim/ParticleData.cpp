/*
 * Turns the JSON description of a particle effect into a ParticleData whose ranges are ordered and
 * whose counts and times are not negative, so the simulation can use them unchecked. load()
 * fetches an effect file through the resource cache and hands its object to parse(), which also
 * serves members written inline in a prefab. parse() starts from a default struct and passes each
 * member's present value as the fallback, so most defaults live in the struct alone.
 */
#include "engine/anim/ParticleData.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"

namespace engine {
namespace {
// Swaps a range written backwards, so [30, 20] becomes [20, 30] and random draws get min <= max.
Vec2 ordered(Vec2 r) { return r.x <= r.y ? r : Vec2{r.y, r.x}; }
}  // namespace

ParticleData ParticleData::parse(const nlohmann::json& obj, LoadContext& ctx) {
    ParticleData d;
    d.sprite = ctx.sprite(obj, "sprite");
    d.duration = std::max(0.f, ctx.number(obj, "duration", d.duration));
    d.looping = ctx.boolean(obj, "looping", d.looping);
    d.startDelay = std::max(0.f, ctx.number(obj, "startDelay", d.startDelay));
    d.rate = std::max(0.f, ctx.number(obj, "rate", d.rate));
    d.maxParticles = std::max(0, ctx.integer(obj, "maxParticles", d.maxParticles));
    d.lifetime = ordered(ctx.range(obj, "lifetime", d.lifetime));
    d.speed = ordered(ctx.range(obj, "speed", d.speed));
    d.direction = ctx.number(obj, "direction", d.direction);
    d.spread = std::max(0.f, ctx.number(obj, "spread", d.spread));
    d.emitRadius = std::max(0.f, ctx.number(obj, "emitRadius", d.emitRadius));
    d.gravity = ctx.vec2(obj, "gravity", d.gravity);
    d.startSize = ordered(ctx.range(obj, "startSize", d.startSize));
    // Remembered apart from the value: with startSize [20, 30] and no endSize, a particle must
    // keep the size it drew, not draw a second one from the same range.
    d.hasEndSize = ctx.has(obj, "endSize");
    d.endSize = ordered(ctx.range(obj, "endSize", d.startSize));
    d.startRotation = ordered(ctx.range(obj, "startRotation", d.startRotation));
    d.angularVelocity = ordered(ctx.range(obj, "angularVelocity", d.angularVelocity));
    d.startColor = ctx.color(obj, "startColor", d.startColor);
    d.hasEndColor = ctx.has(obj, "endColor");
    // Falls back to the start colour just read, so startColor must be parsed first; without an end
    // colour the blend then changes nothing.
    d.endColor = ctx.color(obj, "endColor", d.startColor);
    d.worldSpace = ctx.enumeration<bool>(obj, "space", {{"local", false}, {"world", true}}, false);
    d.playOnAwake = ctx.boolean(obj, "playOnAwake", d.playOnAwake);

    auto bursts = obj.find("bursts");
    if (bursts != obj.end() && !bursts->is_null() && !bursts->is_array())
        ctx.warn("bursts", "expected an array of {\"time\", \"count\"}");
    for (std::size_t i = 0; bursts != obj.end() && bursts->is_array() && i < bursts->size(); ++i) {
        const auto& b = (*bursts)[i];
        if (!b.is_object()) {
            ctx.warn("bursts[" + std::to_string(i) + "]", "expected {\"time\", \"count\"}; skipped");
            continue;
        }
        ParticleBurst burst;
        burst.time = std::max(0.f, ctx.number(b, "time", 0));
        Vec2 count = ordered(ctx.range(b, "count", {0, 0}));
        burst.minCount = std::max(0, int(count.x));
        // Matters when both ends are negative: [-5, -2] gives minCount 0, and maxCount is raised
        // from -2 to 0.
        burst.maxCount = std::max(burst.minCount, int(count.y));
        d.bursts.push_back(burst);
    }
    std::sort(d.bursts.begin(), d.bursts.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return d;
}

std::shared_ptr<const ParticleData> ParticleData::load(Resources& resources, const std::string& path) {
    return resources.cached<const ParticleData>(path, [&]() -> std::shared_ptr<const ParticleData> {
        auto text = resources.loadText(path);
        if (!text) return nullptr;
        nlohmann::json doc;
        try {
            // The last two arguments make bad JSON throw, for the catch below, and let the file
            // contain comments.
            doc = nlohmann::json::parse(text->text(), nullptr, true, true);
        } catch (const std::exception& e) {
            Log::error("Resources", "\"" + path + "\" is not valid JSON: " + e.what());
            return nullptr;
        }
        LoadContext ctx(&resources, path);
        if (!doc.is_object()) {
            ctx.error("a particle effect is a JSON object");
            return nullptr;
        }
        return std::make_shared<const ParticleData>(parse(doc, ctx));
    });
}

}  // namespace engine
