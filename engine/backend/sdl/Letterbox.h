#pragma once
// Where the fixed-aspect drawing sits inside a window of any shape: the largest rectangle of
// the design aspect, centred, with bars on the other axis. Pointer positions arrive in window
// points and leave in the drawing's pixels (outside the rectangle they fall outside 0..size).

#include "engine/core/Math.h"

namespace engine {

struct Letterbox {
    // Viewport in drawable pixels.
    int x = 0, y = 0, width = 1, height = 1;
    // Drawable pixels per window point (above 1 on high-density screens).
    float pixelsPerPointX = 1, pixelsPerPointY = 1;

    static Letterbox fit(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight, int aspectWidth,
                         int aspectHeight);
    Vec2 toOutput(Vec2 windowPoint) const;
};

}  // namespace engine
