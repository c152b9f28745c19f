#pragma once
// One frame's UI drawing, flattened in paint order: each item is a graphic with the matrix,
// alpha and clip it is drawn with. Built by the renderer's layout walk, then submitted; kept
// between frames so the vectors do not reallocate.

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawContext.h"

namespace engine {
class WorldRenderer;
}

namespace engine::ui {

class Graphic;

struct DrawItem {
    Graphic* graphic = nullptr;           // either a UI graphic...
    WorldRenderer* world = nullptr;       // ...or a world renderer
    bool fill = false;                    // ...or a full-screen fill (a later camera's clear)
    Color fillColor;
    Affine2 matrix;                       // node local -> screen pixels
    float alpha = 1;                      // canvas-group alpha
    int clip = -1;                        // index into clips(); -1: unclipped
};

class DrawList {
public:
    void clear() { items_.clear(); clips_.clear(); }
    void add(const DrawItem& item) { items_.push_back(item); }
    // Screen rects (x, y = top-left, pixels); returns the index for DrawItem::clip.
    int addClip(const Rect& screenRect) { clips_.push_back(screenRect); return int(clips_.size()) - 1; }
    const std::vector<DrawItem>& items() const { return items_; }
    const std::vector<Rect>& clips() const { return clips_; }
    bool empty() const { return items_.empty(); }

    // Draws every item in order, switching the backend clip only when it changes.
    void submit(DrawContext& ctx) const;

private:
    std::vector<DrawItem> items_;
    std::vector<Rect> clips_;
};

}  // namespace engine::ui
