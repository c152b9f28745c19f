#pragma once
// EventHandler: a component that receives typed events (every view is one). Subclasses override
// HandleEvent, call the base first and then act on the kinds they know:
//
//   void HandleEvent(EventDef ev, LogicEvent& le) override {
//       EventHandler::HandleEvent(ev, le);
//       if (ev == EventDef::LotteryMoney) showTotal(le.StrParam0());
//   }
//
// A handler that is destroyed while still registered is taken off every list, so a push never
// reaches freed memory. A copy (prefab clone) is registered nowhere and has no Handler.

#include <functional>
#include <string_view>

#include "engine/scene/Component.h"
#include "game/framework/msg/EventDef.h"
#include "game/framework/msg/LogicEvent.h"

class EventHandler : public engine::Component {
public:
    using _HandleEvent = std::function<void(EventDef ev, LogicEvent& le)>;

    EventHandler() = default;
    EventHandler(const EventHandler& other);
    ~EventHandler() override;

    // Write-only: the callable the base HandleEvent forwards to.
    void Handler(_HandleEvent handler) { mhandler = std::move(handler); }

    void RegisterEvent(EventDef ev);
    void UnRegisterEvent(EventDef ev);
    virtual void HandleEvent(EventDef ev, LogicEvent& le);

    std::string_view typeName() const override { return "EventHandler"; }

private:
    _HandleEvent mhandler;
};
