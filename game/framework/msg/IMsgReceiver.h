#pragma once
// Marker for objects that register on the message bus. The bus stores the raw pointer; when a
// receiver is destroyed without cancelling, its entries lose their receiver (the pointer becomes
// null) and the next send of that name drops them instead of calling into freed memory.

class IMsgReceiver {
public:
    IMsgReceiver() = default;
    IMsgReceiver(const IMsgReceiver&) = default;  // a copy is a new receiver, registered nowhere
    IMsgReceiver& operator=(const IMsgReceiver&) = default;
    virtual ~IMsgReceiver();
};
