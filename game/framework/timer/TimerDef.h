#pragma once
// Timer ids: the fixed ids below, or automatic ids above TIMER_MAX (3, 4, 5, ...) that the
// manager hands out, stored in the same type.

#include <cstdint>
#include <string>

enum class TimerDef : std::int32_t {
    TIMER_NONE = 0,
    lottery = 1,
    TIMER_MAX = 2,
};

// The member's name ("lottery"), or the number for an automatic id.
inline std::string TimerDefName(TimerDef id) {
    switch (id) {
    case TimerDef::TIMER_NONE: return "TIMER_NONE";
    case TimerDef::lottery: return "lottery";
    case TimerDef::TIMER_MAX: return "TIMER_MAX";
    }
    return std::to_string(static_cast<std::int32_t>(id));
}
