#pragma once
// Marker for objects that send on the message bus. Its text form names the sender in the bus's
// "开始发送" log lines.

#include <string>

class IMsgSender {
public:
    virtual ~IMsgSender() = default;
    // "<node name> (<type>)" for a component on a node, else the type's name. Override for more.
    virtual std::string MsgSenderText() const;
};
