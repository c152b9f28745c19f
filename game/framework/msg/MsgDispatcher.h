#pragma once
// MsgDispatcher: the process-wide named-message bus. Synchronous: SendMsg returns after every
// callback registered under the name has run, newest registration first, on the caller's thread.
//
// Misuse (empty name, null callback, duplicate registration, unknown name, cancelling what is
// not registered) is only reported by a log line; nothing throws. An exception thrown by a
// callback is not caught: it leaves SendMsg and skips the callbacks not yet called.
//
// Re-entrancy: a callback may send, register or cancel. Cancelling its own entry during a send
// is safe; entries registered during a send are not called by it. Even a cancel with isAll
// during a send lets that send finish over the list it started with.
//
// Main thread only. Message names live in MsgNames.h, each next to its payload's shape.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/msg/LogicMsgHandler.h"
#include "game/framework/msg/ParamList.h"
#include "game/framework/msg/VoidDelegate.h"

class MsgDispatcher {
public:
    MsgDispatcher() = delete;

    static void RegisterMsg(IMsgReceiver* self, std::string_view msgName, VoidDelegate::WithParams callback);
    static void CancelLogicMsg(IMsgReceiver* self, std::string_view msgName, bool isAll = false);
    // A message without payload is sent with an empty list: SendMsg(this, msg::EventFlyMoney, {}).
    static void SendMsg(IMsgSender* sender, std::string_view msgName, const ParamList& paramList);

    // Forgets every registration. For tests (registered with Singletons::resetAll).
    static void ResetInstance();

private:
    friend class IMsgReceiver;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Lists are shared so a send keeps walking its list even when a callback removes the name.
    using HandlerList = std::vector<LogicMsgHandler>;
    using Dict = std::unordered_map<std::string, std::shared_ptr<HandlerList>, NameHash, std::equal_to<>>;

    static Dict& mMsgHandlerDict();
    // Made on first use and never destroyed, so a receiver that dies late can still report in.
    static Dict* sDict;
    static void ReceiverGone(const IMsgReceiver* receiver);
};
