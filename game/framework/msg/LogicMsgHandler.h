#pragma once
// One registration on the message bus: who registered and what to call.

#include <utility>

#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/VoidDelegate.h"

struct LogicMsgHandler {
    LogicMsgHandler(IMsgReceiver* r, VoidDelegate::WithParams cb) : receiver(r), callback(std::move(cb)) {}

    IMsgReceiver* receiver = nullptr;  // null once the receiver is gone
    VoidDelegate::WithParams callback;
};
