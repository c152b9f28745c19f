/*
 * Connects a component to the event dispatcher, which stores it as a raw pointer. Registration
 * goes out through the dispatcher and events come back through HandleEvent, while the destructor
 * withdraws the pointer.
 */
#include "game/framework/msg/EventHandler.h"

#include "game/framework/msg/EventMgrHelper.h"

EventHandler::EventHandler(const EventHandler& other) : engine::Component(other) {}

EventHandler::~EventHandler() {
    // Uses Existing() so that destroying a handler never creates the dispatcher.
    if (EventMgrHelper* helper = EventMgrHelper::Existing()) helper->HandlerGone(this);
}

void EventHandler::RegisterEvent(EventDef ev) { EventMgrHelper::Ins().RegisterEventHandler(ev, this); }

void EventHandler::UnRegisterEvent(EventDef ev) { EventMgrHelper::Ins().UnRegisterEventHandler(ev, this); }

void EventHandler::HandleEvent(EventDef ev, LogicEvent& le) {
    if (mhandler) mhandler(ev, le);
}
