/*
 * Keeps a list of handlers for each event kind and calls them in turn for every pushed event. The
 * two pushes that take loose values fill a record from LogicEvent's pool and hand it to the
 * overload that delivers it. That overload passes the same record to each handler, then gives it
 * back unless it is locked. The lists hold raw pointers that are not owned, so a handler must be
 * removed before its memory goes.
 */
#include "game/framework/msg/EventMgrHelper.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "game/framework/msg/EventHandler.h"

void EventMgrHelper::RegisterEventHandler(EventDef ed, EventHandler* handler) {
    if (!handler) return;  // nothing could be called
    // Indexing creates the list on first use. There is no duplicate check, so each registration
    // adds an entry.
    mDicHandler[ed].push_back(handler);
}

void EventMgrHelper::UnRegisterEventHandler(EventDef ed, EventHandler* handler) {
    auto it = mDicHandler.find(ed);
    if (it == mDicHandler.end()) return;
    auto& list = it->second;
    // Removes only the oldest matching entry: a handler registered twice needs two calls to leave
    // the list.
    if (auto entry = std::find(list.begin(), list.end(), handler); entry != list.end()) list.erase(entry);
}

void EventMgrHelper::HandlerGone(const EventHandler* handler) {
    // Unlike unregistering, this clears every entry of the handler under all kinds, since any one
    // left would point at freed memory.
    for (auto& [kind, list] : mDicHandler) std::erase(list, handler);
}

std::shared_ptr<LogicEvent> EventMgrHelper::CreateLogicEvent() { return LogicEvent::CreateEvent(); }

// Looks up with find() because indexing would create an empty list and change later answers.
bool EventMgrHelper::ExistEvent(EventDef le) const { return mDicHandler.find(le) != mDicHandler.end(); }

int EventMgrHelper::GetCount() const { return static_cast<int>(mDicHandler.size()); }

void EventMgrHelper::PushEvent(EventDef ed, int intdata0, int intdata1, std::string_view strData0,
                               std::string_view strData1, bool checkSameEvent, float floatdata0, float floatdata1) {
    if (checkSameEvent && ExistEvent(ed)) return;
    std::shared_ptr<LogicEvent> le = CreateLogicEvent();
    le->Event() = ed;
    le->IntParam0() = intdata0;
    le->IntParam1() = intdata1;
    le->StrParam0().assign(strData0);
    le->StrParam1().assign(strData1);
    le->FloatParam0() = floatdata0;
    le->FloatParam1() = floatdata1;
    PushEvent(std::move(le));
}

void EventMgrHelper::PushEventEx(EventDef ed, std::any object0, std::any object1, int data0, int data1,
                                 std::string_view strData0, std::string_view strData1, bool checkSameEvent,
                                 float floatdata0, float floatdata1) {
    if (checkSameEvent && ExistEvent(ed)) return;
    std::shared_ptr<LogicEvent> le = CreateLogicEvent();
    le->Event() = ed;
    // The objects are moved into the record, which holds them until it is reset or destroyed.
    le->Object0() = std::move(object0);
    le->Object1() = std::move(object1);
    le->IntParam0() = data0;
    le->IntParam1() = data1;
    le->StrParam0().assign(strData0);
    le->StrParam1().assign(strData1);
    le->FloatParam0() = floatdata0;
    le->FloatParam1() = floatdata1;
    PushEvent(std::move(le));
}

void EventMgrHelper::PushEvent(std::shared_ptr<LogicEvent> le) {
    if (!le) return;
    auto it = mDicHandler.find(le->Event());
    if (it == mDicHandler.end()) return;
    // Map nodes are stable, so the list survives handlers registering other kinds; indexing
    // (not iterators) survives changes to this list.
    const std::vector<EventHandler*>& list = it->second;
    // size() is read again on each pass because a handler may lengthen or shorten this list during
    // its call.
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            // All handlers share one record by reference, so a field changed by one is seen by
            // those after it.
            list[i]->HandleEvent(le->Event(), *le);
        } catch (const std::exception& e) {
            // Catching inside the loop keeps one failing handler from ending the delivery or
            // skipping the return to the pool below.
            engine::Log::info("EventMgrHelper", EventDefName(le->Event()) + " " + e.what());
        } catch (...) {
            engine::Log::info("EventMgrHelper", EventDefName(le->Event()) + " unknown exception");
        }
    }
    // Locked is read only after the last handler, so any of them can still claim the record.
    // Otherwise DestroyEvent resets it, and references to its fields must not be kept past the
    // push.
    if (!le->Locked()) LogicEvent::DestroyEvent(std::move(le));
}

void EventMgrHelper::PushEventWhenNotExist(EventDef ed) {
    if (!ExistEvent(ed)) PushEvent(ed);
}
