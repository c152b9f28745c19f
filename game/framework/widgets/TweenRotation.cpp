#include "game/framework/widgets/TweenRotation.h"

#include <cmath>

namespace {
// The turn in (-180, 180] that goes from `from` to an angle equal to `to` modulo 360.
float shortTurn(float from, float to) {
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}
}  // namespace

engine::Vec3 TweenRotation::ShortWay(const engine::Vec3& start, const engine::Vec3& target) {
    return {start.x + shortTurn(start.x, target.x), start.y + shortTurn(start.y, target.y),
            start.z + shortTurn(start.z, target.z)};
}
