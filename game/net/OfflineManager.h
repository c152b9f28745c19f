#pragma once
// Whether the game runs without its server for this run: set when the start-up login fails and
// never cleared. Going offline tells the bus ("event_change_offline", no payload).

#include <string_view>

#include "game/framework/msg/IMsgSender.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/Singleton.h"

class OfflineManager : public Singleton<OfflineManager>, public IMsgSender {
public:
    static constexpr std::string_view EVENT_CHANGE_OFFLINE = msg::EventChangeOffline;

    bool isOffLine() const { return _isOffLine; }
    void isOffLine(bool value);

private:
    friend class Singleton<OfflineManager>;
    OfflineManager() = default;

    bool _isOffLine = false;
};
