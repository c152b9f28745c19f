#pragma once
// A sprite drawn in world space, centred on its node: size = sprite pixels / pixelsPerUnit,
// times the node's world scale.

#include "engine/render/Texture.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

class SpriteRenderer final : public Cloneable<SpriteRenderer, WorldRenderer> {
public:
    std::string_view typeName() const override { return "SpriteRenderer"; }

    const Sprite& sprite() const { return sprite_; }
    void setSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void setFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void setFlipY(bool f) { flipY_ = f; }

    // Size in the node's local units (world units before the node's scale).
    Vec2 size() const;
    // Axis-aligned world bounds of what is drawn (for culling and picking).
    Rect worldBounds() const;

    void draw(DrawContext& ctx) override;

private:
    Sprite sprite_;
    Color color_ = Color::white();
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine
