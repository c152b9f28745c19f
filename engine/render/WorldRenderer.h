#pragma once
// Base of components drawn in world space through the cameras (sprites, world particles).
// Order among them: (sortingOrder, node z, tree order); a larger value draws later (on top).

#include "engine/render/DrawContext.h"
#include "engine/scene/Component.h"

namespace engine {

class WorldRenderer : public Component {
public:
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    // Called with the context's matrix set to node local (world units) -> screen pixels.
    virtual void draw(DrawContext& ctx) = 0;

protected:
    WorldRenderer() = default;
    WorldRenderer(const WorldRenderer& o) : Component(o), sortingOrder_(o.sortingOrder_) {}
    void onEnable() override;
    void onDisable() override;

private:
    int sortingOrder_ = 0;
};

}  // namespace engine
