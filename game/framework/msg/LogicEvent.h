#pragma once
// LogicEvent: a reusable typed-event record. Records come from a pool of 50 (CreateEvent) and go
// back after a push unless a handler sets Locked to keep one; the keeper then holds it through
// shared_from_this() and hands it back with DestroyEvent when done.
//
// Each field has an accessor of the same name without the "m" that reads and writes it:
//   le.StrParam0() = "12.50";   if (le.Event() == EventDef::LotteryMoney) ...

#include <any>
#include <map>
#include <memory>
#include <string>

#include "game/framework/msg/EventDef.h"
#include "game/framework/msg/MemoryPool.h"

class LogicEvent : public std::enable_shared_from_this<LogicEvent> {
public:
    LogicEvent();
    ~LogicEvent();
    LogicEvent(const LogicEvent&) = delete;
    LogicEvent& operator=(const LogicEvent&) = delete;

    EventDef& Event() { return mEvent; }
    EventDef Event() const { return mEvent; }
    int& IntParam0() { return mIntParam0; }
    int IntParam0() const { return mIntParam0; }
    int& IntParam1() { return mIntParam1; }
    int IntParam1() const { return mIntParam1; }
    float& FloatParam0() { return mFloatParam0; }
    float FloatParam0() const { return mFloatParam0; }
    float& FloatParam1() { return mFloatParam1; }
    float FloatParam1() const { return mFloatParam1; }
    std::string& StrParam0() { return mStrParam0; }
    const std::string& StrParam0() const { return mStrParam0; }
    std::string& StrParam1() { return mStrParam1; }
    const std::string& StrParam1() const { return mStrParam1; }
    std::any& Object0() { return mObject0; }
    const std::any& Object0() const { return mObject0; }
    std::any& Object1() { return mObject1; }
    const std::any& Object1() const { return mObject1; }
    bool& Locked() { return mLocked; }
    bool Locked() const { return mLocked; }
    std::map<std::string, int>& DicParam0() { return mDicParam0; }
    const std::map<std::string, int>& DicParam0() const { return mDicParam0; }

    // A pooled record, or a new one with every field at its default when the pool is empty.
    static std::shared_ptr<LogicEvent> CreateEvent();
    // Resets the record and offers it back to the pool.
    static void DestroyEvent(std::shared_ptr<LogicEvent> le);
    // Every field back to its default except Locked. Strings and the map keep their storage.
    void Reset();

    static constexpr int kPoolSize = 50;
    static MemoryPool<LogicEvent>& msEventPool();
    // Records alive right now, pooled or not.
    static int DebugCount() { return mDebugCount; }

private:
    EventDef mEvent = EventDef::NONE;
    int mIntParam0 = -1;
    int mIntParam1 = -1;
    float mFloatParam0 = -1;
    float mFloatParam1 = -1;
    std::string mStrParam0;
    std::string mStrParam1;
    std::any mObject0;
    std::any mObject1;
    bool mLocked = false;
    std::map<std::string, int> mDicParam0;

    static inline int mDebugCount = 0;
};
