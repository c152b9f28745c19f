#pragma once
// RectTransform: the rectangle of a UI node inside its parent's rectangle.
//
//  - anchorMin/anchorMax are fractions of the parent rect (default both (0.5, 0.5));
//  - the node's localPosition x, y is the anchored position: the offset of this rect's pivot
//    from the anchor reference point (the point of the anchor rectangle at this pivot's fraction);
//  - on an axis where anchorMin == anchorMax the size is sizeDelta; where they differ the rect
//    stretches: size = parentSize * (max - min) + sizeDelta;
//  - rect() is relative to the pivot, in the node's local units.
//
// Canvas space is the space of the root canvas: design pixels, origin at the canvas centre, y up.
// A node without a RectTransform under a canvas is a point at its parent's pivot plus its local
// position (a plain transform).

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Node;
}

namespace engine::ui {

class Canvas;
class Graphic;
class CanvasGroup;
class RectMask;

class RectTransform final : public Cloneable<RectTransform> {
public:
    RectTransform() = default;
    RectTransform(const RectTransform& o);
    std::string_view typeName() const override { return "RectTransform"; }

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMin(Vec2 a);
    void setAnchorMax(Vec2 a);
    void setAnchors(Vec2 min, Vec2 max);
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 d);
    // The node's local position x, y.
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);

    // Resolved size in local units (stretching applied; a root canvas has the design size).
    Vec2 size() const;
    // Sets sizeDelta so that size() becomes `size` with the current anchors.
    void setSize(Vec2 size);
    float width() const { return size().x; }
    float height() const { return size().y; }
    // Local rect relative to the pivot: (-pivot * size, size).
    Rect rect() const;
    // Edges of this rect relative to the anchor corners (lower-left and upper-right).
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsets(Vec2 offsetMin, Vec2 offsetMax);
    // Anchors 0..1, sizeDelta 0, anchored position 0: fills the parent.
    void stretchToParent();

    // Parent rect relative to the parent's pivot (the root canvas rect for a canvas's children;
    // an empty rect when there is no parent rect).
    Rect parentRect() const;

    // Node local (pivot at the origin) -> canvas space of the root canvas (world space for a
    // world-space canvas). Cached; follows node transform and rect changes.
    const Affine2& canvasMatrix() const;
    // Node local -> screen pixels of the backend output (y down).
    Affine2 screenMatrix() const;
    // The rect's corners in canvas space: lower-left, upper-left, upper-right, lower-right.
    void worldCorners(Vec2 out[4]) const;
    // The same corners in screen pixels.
    void screenCorners(Vec2 out[4]) const;
    bool containsScreenPoint(Vec2 screenPx) const;
    // Screen pixels -> node local space (pivot at the origin, y up).
    Vec2 screenToLocal(Vec2 screenPx) const;
    Vec2 localToScreen(Vec2 local) const;

    // Nearest canvas on this node or up the chain; the root canvas of that chain.
    Canvas* canvas() const;
    Canvas* rootCanvas() const;

    // Components on this node that registered themselves while enabled (null otherwise); the
    // renderer reads these instead of searching the node's components every frame.
    Graphic* graphic() const { return graphic_; }
    CanvasGroup* canvasGroup() const { return group_; }
    RectMask* rectMask() const { return mask_; }
    Canvas* ownCanvas() const { return canvas_; }

    // Local -> canvas matrix of any node under a canvas (with or without a RectTransform).
    static Affine2 canvasMatrixOf(const Node& node);
    // Rect of any node (empty for a node without a RectTransform).
    static Rect rectOf(const Node& node);
    // Bumped by any rect change anywhere (anchors, pivot, size, canvas resize); caches compare it.
    static uint64_t layoutEpoch();
    static void bumpLayoutEpoch();

private:
    friend class Graphic;
    friend class CanvasGroup;
    friend class RectMask;
    friend class Canvas;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};

    Graphic* graphic_ = nullptr;
    CanvasGroup* group_ = nullptr;
    RectMask* mask_ = nullptr;
    Canvas* canvas_ = nullptr;

    mutable Affine2 matrix_{};
    mutable uint64_t matrixNodeVersion_ = ~uint64_t(0);
    mutable uint64_t matrixEpoch_ = ~uint64_t(0);
    mutable const Node* matrixParent_ = nullptr;
};

}  // namespace engine::ui
