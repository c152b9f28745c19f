#pragma once
// Graphic: base of every drawable UI element (Image, Text, effects). Drawn by the UI renderer in
// tree order within its canvas layer; hit by pointer raycasts when raycastTarget is set.
//
// Effective alpha = color.a x the alphas of the canvas groups up the chain (a group with
// ignoreParentGroups stops the chain).

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/DrawContext.h"
#include "engine/scene/Component.h"

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c);
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool r) { raycastTarget_ = r; }

    // The node's RectTransform (added on first use when missing).
    RectTransform& rectTransform() const;
    Canvas* canvas() const;
    float effectiveAlpha() const;

    // Draws in node local space (pivot at the origin, y up): ctx.matrix() maps to screen pixels
    // and ctx.alpha() already holds the canvas-group alpha (not the colour's own alpha).
    virtual void draw(DrawContext& ctx) = 0;
    // Whether a point in local space hits this graphic (default: inside rect()).
    virtual bool hitTest(Vec2 local) const;

    // Bumped by every change that alters what is drawn; caches compare it.
    uint64_t version() const { return version_; }

protected:
    Graphic() = default;
    Graphic(const Graphic& o) : Component(o), color_(o.color_), raycastTarget_(o.raycastTarget_) {}
    void markChanged() { ++version_; }
    void onEnable() override;
    void onDisable() override;

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    uint64_t version_ = 1;
};

}  // namespace engine::ui
