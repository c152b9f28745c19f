// Prefab readers of the animation components.
//
//   {"type": "SkeletonAnimation", "skeleton": "Spine/customer",   default "Spine/<node name>"
//    "space": "auto" | "ui" | "world", "animation": "idle", "loop": true, "timeScale": 1}
//   {"type": "ParticleEffect", "effect": "Effects/coins", "color": "#FFFFFF", "timeScale": 1}
//   or the effect's members inline: {"type": "ParticleEffect", "rate": 10, ...} (see ParticleData.h)
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/res/BuiltinReaders.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"

namespace engine {
namespace {
using nlohmann::json;

// Adds the component before anything is checked, so the node gets it, and the caller a non-null
// result, even when the skeleton can't be loaded; the time scale and animation in the prefab are
// then not read.
Component* readSkeleton(Node& node, const json& j, LoadContext& ctx) {
    auto& sk = node.addComponent<SkeletonAnimation>();
    std::string path = ctx.string(j, "skeleton", "Spine/" + node.name());
    auto space = ctx.enumeration<SkeletonAnimation::Space>(
        j, "space",
        {{"auto", SkeletonAnimation::Space::Auto}, {"ui", SkeletonAnimation::Space::Ui}, {"world", SkeletonAnimation::Space::World}},
        SkeletonAnimation::Space::Auto);
    std::shared_ptr<const SkeletonData> data = ctx.resources() ? SkeletonData::load(*ctx.resources(), path) : nullptr;
    if (!data) {
        ctx.warn("skeleton", "no skeleton at \"" + path + "\"");
        return &sk;
    }
    // The skeleton goes in first, because the animation named below has to be found in it.
    sk.setSkeleton(std::move(data), space);
    sk.setTimeScale(ctx.number(j, "timeScale", 1));
    std::string anim = ctx.string(j, "animation");
    // An empty or absent name starts nothing and gives no warning; only a name that setAnimation
    // turns down is reported.
    if (!anim.empty() && !sk.setAnimation(0, anim, ctx.boolean(j, "loop", true)))
        ctx.warn("animation", "no animation \"" + anim + "\" in \"" + path + "\"");
    return &sk;
}

Component* readParticles(Node& node, const json& j, LoadContext& ctx) {
    auto& fx = node.addComponent<ParticleEffect>();
    fx.setColor(ctx.color(j, "color", fx.color()));
    fx.setTimeScale(ctx.number(j, "timeScale", 1));
    std::string path = ctx.string(j, "effect");
    // A non-empty "effect" path wins: effect members written inline beside it are not read, only
    // the colour and time scale above.
    if (!path.empty()) {
        auto data = ctx.resources() ? ParticleData::load(*ctx.resources(), path) : nullptr;
        if (!data) ctx.warn("effect", "no particle effect at \"" + path + "\"");
        // After a failed load this sets null, with which play() does nothing and draw() returns at
        // once.
        fx.setData(std::move(data));
    } else {
        fx.setData(std::make_shared<const ParticleData>(ParticleData::parse(j, ctx)));
    }
    return &fx;
}
}  // namespace

void registerAnimReaders(ComponentRegistry& registry) {
    registry.add("SkeletonAnimation", readSkeleton);
    registry.add("ParticleEffect", readParticles);
}

}  // namespace engine
