#pragma once
// Vectors written as text in tables: "1,2,3" or "(1, 2, 3)"; "1,2" or "(1,2)" for two.
// Malformed text gives the zero vector and a warning line naming the text.

#include <string_view>

#include "engine/core/Math.h"

class VectorUtil {
public:
    // Three numbers, or two (z is then 0).
    static engine::Vec3 toVector3(std::string_view text);
    // Exactly two numbers.
    static engine::Vec2 toVector2(std::string_view text);
};
