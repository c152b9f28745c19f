#pragma once
// Ease curves: pure functions from linear progress t in [0, 1] to eased progress. Every curve
// maps 0 to exactly 0 and 1 to exactly 1, so a tween's end value is its target with no drift;
// Back and Elastic overshoot in between. t outside [0, 1] is clamped.

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutElastic) + 1;

float ease(Ease curve, float t);

// Names as data files write them ("OutQuad"); easeFromName is case-sensitive.
std::string_view easeName(Ease curve);
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace engine
