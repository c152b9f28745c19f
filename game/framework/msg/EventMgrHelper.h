#pragma once
// EventMgrHelper: delivers typed events to the handlers registered for their kind, oldest
// registration first, synchronously on the caller's thread. A handler that throws is logged
// ("<kind name> <message>") and the next handler still runs. After the last handler the record
// goes back to the pool unless a handler set Locked.
//
// A handler registered twice is called twice per event. Lists are made on first registration
// and kept even when empty: ExistEvent and GetCount count kinds that ever had a handler.
// Handlers may push, register and unregister while an event is delivered. The delivery walks the
// live list by index: a handler added to the kind being delivered is reached by that same
// delivery, and a handler that unregisters itself makes the one after it be passed over once.
//
// One instance per process (Ins), made on first use. Main thread only.

#include <any>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "game/framework/msg/EventDef.h"
#include "game/framework/msg/LogicEvent.h"
#include "game/framework/util/BaseClass.h"

class EventHandler;

class EventMgrHelper : public BaseClass<EventMgrHelper> {
public:
    // The instance when it exists, without making one.
    static EventMgrHelper* Existing() { return _instance.load(std::memory_order_acquire); }

    void RegisterEventHandler(EventDef ed, EventHandler* handler);
    void UnRegisterEventHandler(EventDef ed, EventHandler* handler);
    std::shared_ptr<LogicEvent> CreateLogicEvent();
    bool ExistEvent(EventDef le) const;
    int GetCount() const;

    void PushEvent(EventDef ed, int intdata0 = -1, int intdata1 = -1, std::string_view strData0 = "",
                   std::string_view strData1 = "", bool checkSameEvent = false, float floatdata0 = -1,
                   float floatdata1 = -1);
    void PushEventEx(EventDef ed, std::any object0, std::any object1 = {}, int data0 = -1, int data1 = -1,
                     std::string_view strData0 = "", std::string_view strData1 = "", bool checkSameEvent = false,
                     float floatdata0 = -1, float floatdata1 = -1);
    void PushEvent(std::shared_ptr<LogicEvent> le);
    void PushEventWhenNotExist(EventDef ed);

private:
    friend class BaseClass<EventMgrHelper>;
    friend class EventHandler;

    EventMgrHelper() = default;
    ~EventMgrHelper() = default;

    // Takes a destroyed handler off every list.
    void HandlerGone(const EventHandler* handler);

    std::map<EventDef, std::vector<EventHandler*>> mDicHandler;
};
