/*
 * Fills a component registry with the readers that build scene components from prefab JSON. Each
 * reader puts its component on the node, sets the members through LoadContext's typed reads and
 * returns the component. The component's present value is passed as the fallback, so defaults live
 * in the component classes and a bad or absent member leaves that value in place.
 */
#include "engine/res/BuiltinReaders.h"

#include "engine/input/BoxCollider2D.h"
#include "engine/input/CircleCollider2D.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"

namespace engine {

// add() replaces by name, so if two groups shared a type name, the later call here would win.
void registerBuiltinReaders(ComponentRegistry& registry) {
    registerSceneReaders(registry);
    registerUiReaders(registry);
    registerWidgetReaders(registry);
    registerAnimReaders(registry);
}

void registerSceneReaders(ComponentRegistry& registry) {
    registry.add("Camera", [](Node& node, const nlohmann::json& j, LoadContext& ctx) -> Component* {
        // Unlike the readers below, this one takes a camera already on the node, so a second entry
        // changes only the members it gives.
        auto& c = node.getOrAddComponent<Camera>();
        c.setOrthographicSize(ctx.number(j, "orthographicSize", c.orthographicSize()));
        c.setDepth(ctx.number(j, "depth", c.depth()));
        c.setBackgroundColor(ctx.color(j, "backgroundColor", c.backgroundColor()));
        c.setClearFlags(ctx.enumeration<CameraClear>(
            j, "clearFlags",
            {{"SolidColor", CameraClear::SolidColor}, {"DepthOnly", CameraClear::DepthOnly}, {"Nothing", CameraClear::Nothing}},
            c.clearFlags()));
        return &c;
    });
    registry.add("SpriteRenderer", [](Node& node, const nlohmann::json& j, LoadContext& ctx) -> Component* {
        auto& r = node.addComponent<SpriteRenderer>();
        // With no sprite the setter is skipped; a path that failed to load has been logged by
        // sprite().
        if (auto s = ctx.sprite(j, "sprite")) r.setSprite(*s);
        r.setColor(ctx.color(j, "color", r.color()));
        r.setFlipX(ctx.boolean(j, "flipX", r.flipX()));
        r.setFlipY(ctx.boolean(j, "flipY", r.flipY()));
        r.setSortingOrder(ctx.integer(j, "sortingOrder", r.sortingOrder()));
        return &r;
    });
    // Captured by value below, because the readers stay in the registry after this function
    // returns.
    auto colliderCommon = [](Collider2D& c, const nlohmann::json& j, LoadContext& ctx) {
        c.setOffset(ctx.vec2(j, "offset", c.offset()));
        c.setIsTrigger(ctx.boolean(j, "isTrigger", c.isTrigger()));
    };
    registry.add("BoxCollider2D", [colliderCommon](Node& node, const nlohmann::json& j, LoadContext& ctx) -> Component* {
        auto& c = node.addComponent<BoxCollider2D>();
        colliderCommon(c, j, ctx);
        c.setSize(ctx.vec2(j, "size", c.size()));
        return &c;
    });
    registry.add("CircleCollider2D", [colliderCommon](Node& node, const nlohmann::json& j, LoadContext& ctx) -> Component* {
        auto& c = node.addComponent<CircleCollider2D>();
        colliderCommon(c, j, ctx);
        c.setRadius(ctx.number(j, "radius", c.radius()));
        return &c;
    });
}

}  // namespace engine
