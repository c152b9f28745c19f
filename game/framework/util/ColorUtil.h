#pragma once
// Colours written as text: "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" (the "#" is required: "bad"
// is a name gone wrong, not a colour) or a name: red, green, blue, white, black, yellow, cyan, magenta, gray, grey, clear (any case).
// Anything else gives white and a warning line naming the text.

#include <string_view>

#include "engine/core/Math.h"

class ColorUtil {
public:
    static engine::Color getHaxColor(std::string_view text);
};
