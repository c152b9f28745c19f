/*
 * Turns a JSON skeleton into parts and keyframed clips, and reads values back out of them by time.
 * load goes through the resource cache and hands the document to parse, which reads the parts
 * first because parents and timelines are resolved by name to indices in that list. Bad members
 * are warned about through the LoadContext and mostly dropped, so a stored timeline has a valid
 * part index and at least one key, sorted by time. sample and spriteAt rely on that order when
 * they search the keys.
 */
#include "engine/anim/SkeletonData.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"

namespace engine {
namespace {
using nlohmann::json;

// Used only while reading; a finished key keeps the choice as its stepped flag.
enum class Interp { Linear, Stepped };

// The numeric readers get the part's set-up value as their default, and a failed read shows as a
// rise in the context's warning count. Such a key is refused, except for sprites. Slots of
// out.value that the property does not use stay 0.
bool readKeyValue(SkeletonProperty property, const json& key, const SkeletonPart& part, LoadContext& ctx, SkeletonKey& out) {
    if (!key.is_object() || !key.contains("value")) {
        ctx.warn("value", "missing; key skipped");
        return false;
    }
    int before = ctx.warningCount();
    switch (property) {
    case SkeletonProperty::Position: {
        Vec3 p = ctx.vec3(key, "value", part.position, false);
        out.value[0] = p.x, out.value[1] = p.y, out.value[2] = p.z;
        break;
    }
    case SkeletonProperty::Rotation: out.value[0] = ctx.number(key, "value", part.rotation); break;
    case SkeletonProperty::Scale: {
        Vec3 s = ctx.vec3(key, "value", part.scale, true);
        out.value[0] = s.x, out.value[1] = s.y, out.value[2] = s.z;
        break;
    }
    case SkeletonProperty::Color: {
        Color c = ctx.color(key, "value", part.color);
        out.value[0] = c.r, out.value[1] = c.g, out.value[2] = c.b, out.value[3] = c.a;
        break;
    }
    case SkeletonProperty::Sprite: out.sprite = ctx.sprite(key, "value"); break;
    }
    // A key whose value could not be read would only add a jump to the default.
    return ctx.warningCount() == before || property == SkeletonProperty::Sprite;
}

}  // namespace

// The pointer leads into this object's clip list, so it is good only as long as the SkeletonData
// lives; track entries store it.
const SkeletonAnimationClip* SkeletonData::findAnimation(std::string_view name) const {
    for (auto& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// With duplicate names the first part wins, for parents and timelines alike.
int SkeletonData::findPart(std::string_view name) const {
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].name == name) return int(i);
    return -1;
}

std::shared_ptr<const SkeletonData> SkeletonData::load(Resources& resources, const std::string& path) {
    return resources.cached<const SkeletonData>(path, [&]() -> std::shared_ptr<const SkeletonData> {
        auto text = resources.loadText(path);
        if (!text) return nullptr;
        json doc;
        try {
            // The last argument lets the file contain comments; the one before it makes bad input
            // throw, which the catch below turns into a null result.
            doc = json::parse(text->text(), nullptr, true, true);
        } catch (const std::exception& e) {
            Log::error("Resources", "\"" + path + "\" is not valid JSON: " + e.what());
            return nullptr;
        }
        LoadContext ctx(&resources, path);
        if (!doc.is_object()) {
            ctx.error("a skeleton is a JSON object with \"parts\" and \"animations\"");
            return nullptr;
        }
        auto data = parse(doc, ctx);
        data->path_ = path;
        return data;
    });
}

std::shared_ptr<SkeletonData> SkeletonData::parse(const json& doc, LoadContext& ctx) {
    auto data = std::make_shared<SkeletonData>();
    ctx.setNode(nullptr);
    if (auto parts = doc.find("parts"); parts != doc.end() && !parts->is_null()) {
        if (!parts->is_array()) ctx.warn("parts", "expected an array of part objects");
        for (std::size_t i = 0; parts->is_array() && i < parts->size(); ++i) {
            const json& p = (*parts)[i];
            std::string label = "parts[" + std::to_string(i) + "]";
            ctx.setComponent(label);
            if (!p.is_object()) {
                ctx.warn("(part)", "expected an object; skipped");
                // A skipped entry takes no index, so positions in parts_ can differ from those in
                // the file: after a bad parts[0], parts[1] becomes part 0. Labels keep the file's
                // numbering.
                continue;
            }
            SkeletonPart part;
            part.name = ctx.string(p, "name", label);
            std::string parent = ctx.string(p, "parent");
            if (!parent.empty()) {
                // The part itself is not in the list yet, so only earlier ones can be found. That
                // rules out cycles and lets setSkeleton create a parent's node before its child's.
                part.parent = data->findPart(parent);
                if (part.parent < 0) ctx.warn("parent", "no earlier part \"" + parent + "\"; attached to the skeleton");
            }
            part.sprite = ctx.sprite(p, "sprite");
            part.position = ctx.vec3(p, "position", {}, false);
            part.rotation = ctx.number(p, "rotation", 0);
            part.scale = ctx.vec3(p, "scale", {1, 1, 1}, true);
            part.color = ctx.color(p, "color", Color::white());
            part.size = ctx.vec2(p, "size", {});
            data->parts_.push_back(std::move(part));
        }
    }
    auto anims = doc.find("animations");
    if (anims != doc.end() && !anims->is_null() && !anims->is_object()) {
        ctx.setComponent("");
        ctx.warn("animations", "expected an object of named animations");
    }
    if (anims != doc.end() && anims->is_object()) {
        for (auto it = anims->begin(); it != anims->end(); ++it) {
            std::string animLabel = "animations." + it.key();
            ctx.setComponent(animLabel);
            if (!it->is_object()) {
                ctx.warn("(animation)", "expected an object; skipped");
                continue;
            }
            SkeletonAnimationClip clip;
            clip.name = it.key();
            // Latest time among the accepted keys of this clip, across its timelines; it becomes
            // the duration when the file gives none.
            float lastKey = 0;
            auto tls = it->find("timelines");
            if (tls != it->end() && !tls->is_array()) ctx.warn("timelines", "expected an array");
            for (std::size_t t = 0; tls != it->end() && tls->is_array() && t < tls->size(); ++t) {
                const json& tl = (*tls)[t];
                std::string tlLabel = animLabel + ".timelines[" + std::to_string(t) + "]";
                ctx.setComponent(tlLabel);
                if (!tl.is_object()) {
                    ctx.warn("(timeline)", "expected an object; skipped");
                    continue;
                }
                std::string partName = ctx.string(tl, "part");
                SkeletonTimeline timeline;
                timeline.part = data->findPart(partName);
                if (timeline.part < 0) {
                    ctx.warn("part", "no part \"" + partName + "\"; timeline skipped");
                    continue;
                }
                if (!ctx.has(tl, "property")) {
                    ctx.warn("property", "missing; timeline skipped");
                    continue;
                }
                int before = ctx.warningCount();
                timeline.property = ctx.enumeration<SkeletonProperty>(tl, "property",
                                                                      {{"position", SkeletonProperty::Position},
                                                                       {"rotation", SkeletonProperty::Rotation},
                                                                       {"scale", SkeletonProperty::Scale},
                                                                       {"color", SkeletonProperty::Color},
                                                                       {"sprite", SkeletonProperty::Sprite}},
                                                                      SkeletonProperty::Position);
                if (ctx.warningCount() != before) continue;  // an unknown property animates nothing
                Interp interp = ctx.enumeration<Interp>(tl, "interpolation",
                                                        {{"linear", Interp::Linear}, {"stepped", Interp::Stepped}}, Interp::Linear);
                const SkeletonPart& part = data->parts_[std::size_t(timeline.part)];
                auto keys = tl.find("keys");
                if (keys == tl.end() || !keys->is_array()) {
                    ctx.warn("keys", "expected an array of {\"time\", \"value\"}; timeline skipped");
                    continue;
                }
                for (std::size_t k = 0; k < keys->size(); ++k) {
                    const json& kj = (*keys)[k];
                    ctx.setComponent(tlLabel + ".keys[" + std::to_string(k) + "]");
                    SkeletonKey key;
                    key.time = std::max(0.f, ctx.number(kj, "time", 0));
                    if (!readKeyValue(timeline.property, kj, part, ctx, key)) continue;
                    Interp ki = ctx.enumeration<Interp>(kj, "interpolation",
                                                        {{"linear", Interp::Linear}, {"stepped", Interp::Stepped}}, interp);
                    // Sprites cannot be blended, so their keys are stepped whatever the file says.
                    key.stepped = ki == Interp::Stepped || timeline.property == SkeletonProperty::Sprite;
                    lastKey = std::max(lastKey, key.time);
                    timeline.keys.push_back(std::move(key));
                }
                // The search in keyAt needs sorted keys. Stability keeps keys of equal time in
                // file order, which allows a jump: with 0 at 0 s, then 10 and 20 both at 0.5 s,
                // the value climbs towards 10 and is 20 from 0.5 s on.
                std::stable_sort(timeline.keys.begin(), timeline.keys.end(),
                                 [](const SkeletonKey& a, const SkeletonKey& b) { return a.time < b.time; });
                // sample leaves its output untouched when there are no keys, so an empty timeline
                // would make applyPose write the zeros of its buffer to the part.
                if (!timeline.keys.empty()) clip.timelines.push_back(std::move(timeline));
            }
            ctx.setComponent(animLabel);
            // An explicit duration may be shorter than the last key; playback then holds or wraps
            // before the later keys are reached.
            clip.duration = std::max(0.f, ctx.number(*it, "duration", lastKey));
            data->animations_.push_back(std::move(clip));
        }
    }
    ctx.setComponent("");
    return data;
}

namespace {
// Last key at or before t (the first key when t is before all of them); keys must not be empty.
std::size_t keyAt(const std::vector<SkeletonKey>& keys, float t) {
    // Finds the first key after t and steps back one. With keys at 0, 0.5 and 1, a t of 0.5 finds
    // index 2 and returns 1; among equal times the last key is taken.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const SkeletonKey& k) { return v < k.time; });
    return next == keys.begin() ? 0 : std::size_t(next - keys.begin()) - 1;
}
}  // namespace

// A null return means there are no keys, while a pointer to an empty shared_ptr means the part is
// hidden. The pointer leads into the timeline and must not outlive it.
const std::shared_ptr<Sprite>* SkeletonData::spriteAt(const SkeletonTimeline& timeline, float t) {
    if (timeline.keys.empty()) return nullptr;
    return &timeline.keys[keyAt(timeline.keys, t)].sprite;
}

void SkeletonData::sample(const SkeletonTimeline& timeline, float t, float out[4], std::shared_ptr<Sprite>* sprite) {
    const auto& keys = timeline.keys;
    if (keys.empty()) return;
    std::size_t i = keyAt(keys, t);
    const SkeletonKey& a = keys[i];
    if (timeline.property == SkeletonProperty::Sprite) {
        if (sprite) *sprite = a.sprite;
        return;
    }
    // The key's value is used as it is when the key is stepped, when it is the last one, or when t
    // is not past it, which also covers times before the first key.
    bool hold = a.stepped || i + 1 >= keys.size() || t <= a.time;
    if (hold) {
        std::copy(a.value, a.value + 4, out);
        return;
    }
    const SkeletonKey& b = keys[i + 1];
    float span = b.time - a.time;
    // Between 0 at 0 s and 12 at 0.5 s, a t of 0.25 gives f = 0.5 and a value of 6.
    float f = span > 0 ? (t - a.time) / span : 1.f;
    for (int c = 0; c < 4; ++c) out[c] = lerp(a.value[c], b.value[c], f);
}

}  // namespace engine
