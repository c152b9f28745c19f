#pragma once
// A customer's state, which is also the animation its figure plays:
//   移动 walking ("animation01"), 等待 waiting ("animation02"),
//   跳跃 cheering ("animation03"), 生气 angry ("animation04").

#include <string>

enum class AnimationType { 移动 = 0, 等待 = 1, 跳跃 = 2, 生气 = 3 };

// The figure animation of a state: "animation0" + (state + 1).
inline std::string AnimationName(AnimationType type) { return "animation0" + std::to_string(int(type) + 1); }
