#pragma once
// LogicTimer: one active timer of the TimerManager, a reusable record. It fires when at least
// Elapse ms of the frame clock have passed since BeginTime, and ends after RequiredTimes
// firings (-1: never). The record returns to the manager's pool when the timer ends or is
// killed; a holder that keeps it past that may later see it reused for another timer.

#include <cstdint>
#include <functional>

#include "game/framework/timer/TimerDef.h"

using _OnTimerEnd = std::function<void()>;
using _OnTimerOnceEnd = std::function<void(int bouts)>;

class LogicTimer {
public:
    TimerDef EventID = TimerDef::TIMER_NONE;
    std::int64_t Elapse = 0;     // ms
    std::int64_t BeginTime = 0;  // ms of the clock's frame time when the current interval began
    int RequiredTimes = 1;
    int bouts = 0;
    _OnTimerEnd EndHandler;      // when the timer ends
    _OnTimerOnceEnd OnceHander;  // at every firing, with the firings so far

    // KillTimer(EventID, isExecute) on the manager; nothing when there is no manager.
    void KillSelf(bool isExecute);
};
