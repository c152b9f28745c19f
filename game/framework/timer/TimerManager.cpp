/*
 * Runs timers from a list that lateUpdate checks once per call. Start fills a record from the
 * pool, or a new one when the pool is empty, and appends it; UpdateTimers fires the records that
 * are due. KillTimer and KillALl take records off the list and hand them to RecycleTimer, which
 * clears the handlers before pooling them. Lookups go by id, so an id should belong to one active
 * timer at a time.
 */
#include "game/framework/timer/TimerManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace {
constexpr std::string_view kTag = "TimerManager";
}

void TimerManager::Spawn() { clock = &node().addComponent<Clock>(); }

void TimerManager::lateUpdate(double /*dt*/) { UpdateTimers(); }

TimerDef TimerManager::NextAutomaticId() {
    mTimerID = static_cast<TimerDef>(static_cast<std::int32_t>(mTimerID) + 1);
    return mTimerID;
}

// A pooled record still carries values from its last use, so every field is set here; a field
// added to LogicTimer needs the same.
std::shared_ptr<LogicTimer> TimerManager::Start(TimerDef nEvent, int nElapse, int repeat, _OnTimerEnd handler,
                                                _OnTimerOnceEnd onceHandler) {
    std::shared_ptr<LogicTimer> t = CreateTimer();
    t->EventID = nEvent;
    t->Elapse = nElapse;
    t->EndHandler = std::move(handler);
    t->OnceHander = std::move(onceHandler);
    t->BeginTime = FrameTime();
    t->RequiredTimes = repeat;
    t->bouts = 0;
    mListTimer.push_back(t);
    return t;
}

// Refuses an id that is still active and returns null, so callers must check the result before
// using it.
std::shared_ptr<LogicTimer> TimerManager::SetOnceTimer(TimerDef nEvent, int nElapse, _OnTimerEnd handler) {
    if (GetTimer(nEvent)) {
        engine::Log::error(kTag, "SetTimer==>>" + TimerDefName(nEvent) + " is exist");
        return nullptr;
    }
    return Start(nEvent, nElapse, 1, std::move(handler), nullptr);
}

std::shared_ptr<LogicTimer> TimerManager::SetOnceTimer(int nElapse, _OnTimerEnd handler) {
    return SetOnceTimer(NextAutomaticId(), nElapse, std::move(handler));
}

std::shared_ptr<LogicTimer> TimerManager::SetRepeatTimer(TimerDef nEvent, int nElapse, int repeat,
                                                         _OnTimerEnd handler, _OnTimerOnceEnd onceHandler) {
    return Start(nEvent, nElapse, repeat, std::move(handler), std::move(onceHandler));
}

std::shared_ptr<LogicTimer> TimerManager::SetRepeatTimer(int nElapse, int repeat, _OnTimerEnd handler,
                                                         _OnTimerOnceEnd onceHandler) {
    return SetRepeatTimer(NextAutomaticId(), nElapse, repeat, std::move(handler), std::move(onceHandler));
}

std::shared_ptr<LogicTimer> TimerManager::GetTimer(TimerDef nEvent) const {
    for (const auto& t : mListTimer)
        if (t->EventID == nEvent) return t;
    return nullptr;
}

// BeginTime stays as it was, so the new length counts from the start of the current interval:
// begun at 1000 with 500 ms and cut to 200 at 1300, the timer is due at the next check.
std::shared_ptr<LogicTimer> TimerManager::ModifyTimerElapse(TimerDef nEvent, int elapse) {
    std::shared_ptr<LogicTimer> t = GetTimer(nEvent);
    if (t) t->Elapse = elapse;
    return t;
}

void TimerManager::KillTimer(TimerDef nEvent, bool isExecute) {
    std::shared_ptr<LogicTimer> t = GetTimer(nEvent);
    if (!t) {
        engine::Log::error(kTag, "KillTimer==>>" + TimerDefName(nEvent) + " is not exist");
        return;
    }
    // The timer is still listed while its end handler runs, so GetTimer finds it and SetOnceTimer
    // with the same id returns null.
    if (isExecute && t->EndHandler) {
        _OnTimerEnd end = t->EndHandler;  // the record may be reused while this runs
        end();
    }
    // The handler may already have killed it; a record goes back to the pool only once.
    auto it = std::find(mListTimer.begin(), mListTimer.end(), t);
    if (it == mListTimer.end()) return;
    mListTimer.erase(it);
    RecycleTimer(std::move(t));
}

// Ends all timers without calling their end handlers. The list is emptied first, so destructors of
// captured objects that run during recycling find no active timers.
void TimerManager::KillALl() {
    std::vector<std::shared_ptr<LogicTimer>> active = std::move(mListTimer);
    mListTimer.clear();
    for (auto& t : active) RecycleTimer(std::move(t));
}

std::shared_ptr<LogicTimer> TimerManager::CreateTimer() {
    if (auto t = memoryPool.Alloc()) return t;
    return std::make_shared<LogicTimer>();
}

void TimerManager::RecycleTimer(std::shared_ptr<LogicTimer> lt) {
    if (!lt) return;
    // Let go of whatever the handlers captured now rather than at the record's next use.
    lt->EndHandler = nullptr;
    lt->OnceHander = nullptr;
    memoryPool.Free(std::move(lt));
}

void TimerManager::UpdateTimers() {
    if (mListTimer.empty()) return;
    const std::int64_t now = FrameTime();
    // The size is read again on each pass because handlers may add or remove timers. One added now
    // has BeginTime equal to now, so with an Elapse above 0 it waits for a later frame.
    for (std::size_t i = 0; i < mListTimer.size(); ++i) {
        LogicTimer& peek = *mListTimer[i];
        if (now - peek.BeginTime < peek.Elapse) continue;
        // Held for the whole firing: handlers may kill it and the pool may hand it out again.
        std::shared_ptr<LogicTimer> t = mListTimer[i];
        // The next interval starts at this frame, not at the moment the timer was due: with Elapse
        // 100 and a firing at 112, the next is due at 212, and a long frame gives one firing, not
        // several.
        t->BeginTime = now;
        t->bouts += 1;
        // Caught per timer, so a throwing handler does not keep the rest of the list from being
        // checked.
        try {
            // Handlers are copied before the call so one may kill or restart its own timer.
            if (t->RequiredTimes != -1 && t->bouts >= t->RequiredTimes) {
                if (_OnTimerOnceEnd once = t->OnceHander) once(t->bouts);
                if (_OnTimerEnd end = t->EndHandler) end();
                KillTimer(t->EventID, false);
            } else {
                if (_OnTimerOnceEnd once = t->OnceHander) once(t->bouts);
            }
        } catch (const std::exception& e) {
            engine::Log::error(kTag, e.what());
        } catch (...) {
            engine::Log::error(kTag, "unknown exception in a timer handler");
        }
    }
}
