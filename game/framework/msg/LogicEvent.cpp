/*
 * Hands out event records and takes them back, so that frequent pushes can reuse storage.
 * CreateEvent prefers a pooled record and DestroyEvent wipes one before offering it to the pool.
 * The constructor and destructor keep the count of living records.
 */
#include "game/framework/msg/LogicEvent.h"

#include "game/framework/util/Singletons.h"

LogicEvent::LogicEvent() { ++mDebugCount; }

LogicEvent::~LogicEvent() { --mDebugCount; }

MemoryPool<LogicEvent>& LogicEvent::msEventPool() {
    static MemoryPool<LogicEvent>* pool = [] {
        // Tests start each case with an empty pool.
        Singletons::registerReset([] { msEventPool().Dispose(); });
        // Created on first use and never deleted, so the pool stays usable while other statics are
        // torn down.
        return new MemoryPool<LogicEvent>(kPoolSize);
    }();
    return *pool;
}

std::shared_ptr<LogicEvent> LogicEvent::CreateEvent() {
    if (auto le = msEventPool().Alloc()) return le;
    return std::make_shared<LogicEvent>();
}

void LogicEvent::DestroyEvent(std::shared_ptr<LogicEvent> le) {
    if (!le) return;
    // Wiping before pooling keeps an idle record from holding on to objects and stops old values
    // from reaching the next event.
    le->Reset();
    msEventPool().Free(std::move(le));
}

void LogicEvent::Reset() {
    mEvent = EventDef::NONE;
    mIntParam0 = -1;
    mIntParam1 = -1;
    mFloatParam0 = -1;
    mFloatParam1 = -1;
    mStrParam0.clear();
    mStrParam1.clear();
    mObject0.reset();
    mObject1.reset();
    mDicParam0.clear();
}
