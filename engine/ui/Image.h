#pragma once
// Image: a sprite stretched over the node's rect, or a solid colour rect when there is no
// sprite (plain panels and overlays; nothing is drawn when the colour's alpha is 0).
//
//  Simple  - the whole sprite over the rect (preserveAspect fits it inside, centred);
//  Sliced  - nine-slice with the sprite's border (corners keep their pixel size);
//  Filled  - a part of the sprite by fillAmount: Horizontal (origin 0 left, 1 right),
//            Vertical (0 bottom, 1 top) or Radial360 (origin 0 bottom, 1 right, 2 top, 3 left;
//            clockwise by default).

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image final : public Cloneable<Image, Graphic> {
public:
    std::string_view typeName() const override { return "Image"; }

    const Sprite& sprite() const { return sprite_; }
    bool hasSprite() const { return sprite_.texture != nullptr; }
    void setSprite(Sprite sprite);
    // The whole texture as the sprite.
    void setTexture(std::shared_ptr<Texture> texture);
    void clearSprite();

    ImageType type() const { return type_; }
    void setType(ImageType t);
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m);
    int fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(int origin);
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);   // clamped to 0..1
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool cw);
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool p);
    bool fillCenter() const { return fillCenter_; }
    void setFillCenter(bool f);          // Sliced: draw the middle part
    // Rect size = the sprite's pixel size (no-op without a sprite).
    void setNativeSize();

    void draw(DrawContext& ctx) override;

private:
    void drawSimple(DrawContext& ctx, const Rect& r, Color c);
    void drawSliced(DrawContext& ctx, const Rect& r, Color c);
    void drawFilled(DrawContext& ctx, const Rect& r, Color c);

    Sprite sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
};

}  // namespace engine::ui
