#pragma once
// Kinds of typed events. Callback is handled only by GameEvent; LotteryMoney carries the lottery
// pool total as text in StrParam0.

#include <cstdint>
#include <string>

enum class EventDef : std::int32_t {
    NONE = 0,
    Callback = 1,
    LotteryMoney = 2,
    Max = 3,
};

// The member's name ("LotteryMoney"), or the number for a value outside the enum.
inline std::string EventDefName(EventDef ev) {
    switch (ev) {
    case EventDef::NONE: return "NONE";
    case EventDef::Callback: return "Callback";
    case EventDef::LotteryMoney: return "LotteryMoney";
    case EventDef::Max: return "Max";
    }
    return std::to_string(static_cast<std::int32_t>(ev));
}
