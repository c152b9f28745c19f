#pragma once
// TimerManager: one-shot and repeating millisecond timers on the main thread. It lives on the
// persistent node "TimerManager" (made by the first Ins()) beside its Clock, and runs its pass in
// lateUpdate, after the Clock has ticked in update, so a timer fires in the first frame whose
// FrameTime reaches BeginTime + Elapse. The next interval starts at the frame that fired, so
// late frames push every later firing back.
//
// Handlers run inside the pass and may start or kill timers, their own included. A handler
// that throws is logged as an error and the pass goes on; a throw from the last firing's
// OnceHander leaves the timer active, to fire again one interval later.
//
// Records come from a pool of 10 and go back when a timer ends or is killed.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "game/framework/msg/MemoryPool.h"
#include "game/framework/timer/Clock.h"
#include "game/framework/timer/LogicTimer.h"
#include "game/framework/timer/TimerDef.h"
#include "game/framework/util/SingletonObject.h"

class TimerManager : public SingletonObject<TimerManager> {
public:
    static constexpr int kPoolSize = 10;

    int Count() const { return static_cast<int>(mListTimer.size()); }

    // Null, with an error line, when a timer with that id is active.
    std::shared_ptr<LogicTimer> SetOnceTimer(TimerDef nEvent, int nElapse, _OnTimerEnd handler);
    std::shared_ptr<LogicTimer> SetOnceTimer(int nElapse, _OnTimerEnd handler);
    // repeat: firings until the timer ends, -1 for never. No duplicate test: a second timer with
    // an active id is made, and lookups by id reach only the older one.
    std::shared_ptr<LogicTimer> SetRepeatTimer(TimerDef nEvent, int nElapse, int repeat, _OnTimerEnd handler,
                                               _OnTimerOnceEnd onceHandler = nullptr);
    std::shared_ptr<LogicTimer> SetRepeatTimer(int nElapse, int repeat, _OnTimerEnd handler,
                                               _OnTimerOnceEnd onceHandler = nullptr);

    // Stops the first active timer with that id; isExecute calls its EndHandler first.
    void KillTimer(TimerDef nEvent, bool isExecute = false);
    // Stops every timer without calling any handler.
    void KillALl();
    std::shared_ptr<LogicTimer> GetTimer(TimerDef nEvent) const;
    // New interval for the first active timer with that id; the current interval keeps its start.
    std::shared_ptr<LogicTimer> ModifyTimerElapse(TimerDef nEvent, int elapse);

    std::shared_ptr<LogicTimer> CreateTimer();
    void RecycleTimer(std::shared_ptr<LogicTimer> lt);

    // The frame pass (lateUpdate calls it once per frame).
    void UpdateTimers();

    Clock* GetClock() const { return clock; }
    std::string_view typeName() const override { return "TimerManager"; }

protected:
    void Spawn() override;
    void lateUpdate(double dt) override;

private:
    friend class SingletonObject<TimerManager>;
    TimerManager() = default;

    std::int64_t FrameTime() const { return clock ? clock->FrameTime() : 0; }
    std::shared_ptr<LogicTimer> Start(TimerDef nEvent, int nElapse, int repeat, _OnTimerEnd handler,
                                      _OnTimerOnceEnd onceHandler);
    TimerDef NextAutomaticId();

    std::vector<std::shared_ptr<LogicTimer>> mListTimer;
    TimerDef mTimerID = TimerDef::TIMER_MAX;
    Clock* clock = nullptr;
    MemoryPool<LogicTimer> memoryPool{kPoolSize};
};
