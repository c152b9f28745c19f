#pragma once
// How a tween component runs between its two ends, and the callables it reports through.

#include <cstdint>
#include <functional>

enum class TweenStyle : int32_t {
    Once = 0,        // from -> to, then onFinished
    Loop = 1,        // from -> to, again from `from`, endlessly
    Repeatedly = 2,  // from -> to -> from, once
    PingPong = 3,    // current -> to -> from -> to ..., endlessly
};

using TweenCompleteHandle = std::function<void()>;
using TweenDelayFinishedHandle = std::function<void()>;
