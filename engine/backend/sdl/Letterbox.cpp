/*
 * Fits a rectangle of the design aspect into the drawable area and maps window points to pixels
 * measured from that rectangle's corner.
 */
#include "engine/backend/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight, int aspectWidth,
                         int aspectHeight) {
    Letterbox box;
    int dw = std::max(drawableWidth, 1), dh = std::max(drawableHeight, 1);
    double aw = aspectWidth > 0 ? aspectWidth : 9, ah = aspectHeight > 0 ? aspectHeight : 16;
    // Compares the aspects without dividing. A 1920x1080 drawable at 9:16 gives 30720 > 9720, so
    // the height stays 1080, the width is 607.5 rounded to 608, and x becomes 656.
    if (double(dw) * ah > double(dh) * aw) {
        // Wider than the design: bars left and right.
        box.height = dh;
        box.width = std::clamp(int(std::lround(dh * aw / ah)), 1, dw);
    } else {
        box.width = dw;
        box.height = std::clamp(int(std::lround(dw * ah / aw)), 1, dh);
    }
    box.x = (dw - box.width) / 2;
    box.y = (dh - box.height) / 2;
    box.pixelsPerPointX = windowWidth > 0 ? float(dw) / float(windowWidth) : 1.f;
    box.pixelsPerPointY = windowHeight > 0 ? float(dh) / float(windowHeight) : 1.f;
    return box;
}

Vec2 Letterbox::toOutput(Vec2 p) const {
    return {p.x * pixelsPerPointX - float(x), p.y * pixelsPerPointY - float(y)};
}

}  // namespace engine
