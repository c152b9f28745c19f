/*
 * Puts itself on the dispatcher's list when constructed or cloned and writes the text of each
 * callback event to the log. Removal is left to the base destructor.
 */
#include "game/framework/msg/GameEvent.h"

#include "engine/core/Log.h"

GameEvent::GameEvent() { RegisterEvent(EventDef::Callback); }

// A clone listens like the original does.
GameEvent::GameEvent(const GameEvent& other) : engine::Cloneable<GameEvent, EventHandler>(other) {
    // The copied base brings no registration along, so the clone has to add its own pointer.
    RegisterEvent(EventDef::Callback);
}

void GameEvent::HandleEvent(EventDef ev, LogicEvent& le) {
    EventHandler::HandleEvent(ev, le);
    if (ev == EventDef::Callback) engine::Log::info("GameEvent", "callback+：" + le.StrParam0());
}
