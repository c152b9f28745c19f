#pragma once
// CustomerTask: draws orders. One shared record is refilled by every GetCustomerTask call and
// returned; callers that need only the level data call it as well and ignore the order.
//
// The level is the one in GameMng::gModel. While the tutorial runs every order is 3 units of
// GameMng::taskId; afterwards kind and size come from the level row's own draws, the ones the
// board fills with too: LevelConfig::RandomKind and RandomOrderSize (RandomRichOrderSize for
// TheRich).
//
// Single instance (Instance()); Singletons::resetAll() drops it.

#include "game/core/customer/CustomerTaskBase.h"
#include "game/core/customer/CustomerType.h"
#include "game/framework/util/Singleton.h"

class CustomerTask : public Singleton<CustomerTask> {
public:
    CustomerTaskBase& GetCustomerTask(CustomerType customer);
    const CustomerTaskBase& Current() const { return task_; }

private:
    friend class Singleton<CustomerTask>;
    CustomerTask() = default;

    CustomerTaskBase task_;
};
