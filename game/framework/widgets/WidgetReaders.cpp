/*
 * Turns prefab JSON into widget components: a reader adds its component to the node at once, then
 * overwrites only the members the JSON gives, with the component's current values as fallbacks.
 * The tween readers share readTweener for the style members, and the button and toggle readers
 * share readSelectable. Links to other nodes are handed to the LoadContext as callbacks that
 * receive the node. Register ties type names to readers, and EnsureRegistered makes that happen
 * once per resource set.
 */
#include "game/framework/widgets/WidgetReaders.h"

#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"
#include "game/framework/widgets/ButtonEx.h"
#include "game/framework/widgets/TipsView.h"
#include "game/framework/widgets/ToggleEx.h"
#include "game/framework/widgets/TweenAlpha.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/TweenRotation.h"
#include "game/framework/widgets/TweenScale.h"
#include "game/framework/widgets/TweenTransform.h"

using engine::Component;
using engine::LoadContext;
using engine::Node;
using nlohmann::json;

namespace {

// Passing the current value as each fallback keeps the defaults in the component class alone;
// changing one there also changes prefabs that omit the member.
void readTweener(UITweener& t, const json& j, LoadContext& ctx) {
    t.isEditorDisabled = ctx.boolean(j, "isEditorDisabled", t.isEditorDisabled);
    t.style = ctx.enumeration<TweenStyle>(j, "style",
                                          {{"Once", TweenStyle::Once},
                                           {"Loop", TweenStyle::Loop},
                                           {"Repeatedly", TweenStyle::Repeatedly},
                                           {"PingPong", TweenStyle::PingPong}},
                                          t.style);
    // An unknown name keeps the present ease and logs a warning, so a misspelt ease does not stop
    // the prefab from loading.
    if (ctx.has(j, "ease")) {
        const std::string name = ctx.string(j, "ease");
        if (auto e = engine::easeFromName(name))
            t.ease = *e;
        else
            ctx.warn("ease", "unknown ease \"" + name + "\"; keeping " + std::string(engine::easeName(t.ease)));
    }
    t.delay = ctx.number(j, "delay", t.delay);
    t.duration = ctx.number(j, "duration", t.duration);
    t.IsStartRun = ctx.boolean(j, "IsStartRun", t.IsStartRun);
}

// uniformNumber lets a single number stand for all three axes: with it, "to": 2 on a TweenScale
// reads as [2, 2, 2]. Position and rotation pass false.
template <class T>
Component* readVectorTween(Node& node, const json& j, LoadContext& ctx, bool uniformNumber) {
    auto& t = node.addComponent<T>();
    readTweener(t, j, ctx);
    t.from = ctx.vec3(j, "from", t.from, uniformNumber);
    t.to = ctx.vec3(j, "to", t.to, uniformNumber);
    return &t;
}

Component* readAlpha(Node& node, const json& j, LoadContext& ctx) {
    auto& t = node.addComponent<TweenAlpha>();
    readTweener(t, j, ctx);
    t.from = ctx.number(j, "from", t.from);
    t.to = ctx.number(j, "to", t.to);
    return &t;
}

// Here from and to are nodes rather than vectors, so readVectorTween does not fit. The callbacks
// copy the pointer tp and need none of this function's locals after it returns.
Component* readTransform(Node& node, const json& j, LoadContext& ctx) {
    auto& t = node.addComponent<TweenTransform>();
    readTweener(t, j, ctx);
    t.finishedFlag = ctx.boolean(j, "finishedFlag", t.finishedFlag);
    TweenTransform* tp = &t;
    ctx.reference(j, "from", [tp](Node* n) { tp->from = n; });
    ctx.reference(j, "to", [tp](Node* n) { tp->to = n; });
    return &t;
}

void readSelectable(engine::ui::Selectable& s, const json& j, LoadContext& ctx) {
    s.setInteractable(ctx.boolean(j, "interactable", s.interactable()));
    s.setTransition(ctx.enumeration<engine::ui::Transition>(
        j, "transition", {{"ColorTint", engine::ui::Transition::ColorTint}, {"None", engine::ui::Transition::None}},
        s.transition()));
}

Component* readButtonEx(Node& node, const json& j, LoadContext& ctx) {
    auto& b = node.addComponent<ButtonEx>();
    readSelectable(b, j, ctx);
    return &b;
}

Component* readToggleEx(Node& node, const json& j, LoadContext& ctx) {
    auto& t = node.addComponent<ToggleEx>();
    readSelectable(t, j, ctx);
    t.CheckItemShow = ctx.boolean(j, "CheckItemShow", t.CheckItemShow);
    ToggleEx* tp = &t;
    // Read now and copied into the afterBuild callback, which then needs neither j nor ctx. The
    // state is set without notifying, so loading a prefab does not look like a user's click.
    const bool on = ctx.boolean(j, "isOn", t.isOn());
    // A reference without a node, or a node lacking the wanted component, sets null.
    ctx.reference(j, "graphic", [tp](Node* n) { tp->setGraphic(n ? n->getComponent<engine::ui::Graphic>() : nullptr); });
    ctx.reference(j, "group", [tp](Node* n) { tp->setGroup(n ? n->getComponent<engine::ui::ToggleGroup>() : nullptr); });
    ctx.afterBuild([tp, on](Node&) { tp->setIsOnWithoutNotify(on); });
    return &t;
}

}  // namespace

void WidgetReaders::Register(engine::ComponentRegistry& registry) {
    registry.add("TweenScale", [](Node& n, const json& j, LoadContext& c) { return readVectorTween<TweenScale>(n, j, c, true); });
    registry.add("TweenPosition",
                 [](Node& n, const json& j, LoadContext& c) { return readVectorTween<TweenPosition>(n, j, c, false); });
    registry.add("TweenRotation",
                 [](Node& n, const json& j, LoadContext& c) { return readVectorTween<TweenRotation>(n, j, c, false); });
    registry.add("TweenAlpha", readAlpha);
    registry.add("TweenTransform", readTransform);
    registry.add("ButtonEx", readButtonEx);
    registry.add("ToggleEx", readToggleEx);
    registry.add("TipsView", [](Node& n, const json&, LoadContext&) -> Component* { return &n.addComponent<TipsView>(); });
}

void WidgetReaders::EnsureRegistered(engine::Resources& resources) {
    // TipsView stands for the whole set because Register adds it last. Removing or renaming it
    // there would make each call register everything again.
    if (!resources.components().contains("TipsView")) Register(resources.components());
}
