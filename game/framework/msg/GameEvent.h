#pragma once
// GameEvent: listens for Callback from construction on and logs "callback+：<StrParam0>".

#include <string_view>

#include "engine/scene/Component.h"
#include "game/framework/msg/EventHandler.h"

class GameEvent : public engine::Cloneable<GameEvent, EventHandler> {
public:
    GameEvent();
    GameEvent(const GameEvent& other);

    void HandleEvent(EventDef ev, LogicEvent& le) override;
    std::string_view typeName() const override { return "GameEvent"; }
};
