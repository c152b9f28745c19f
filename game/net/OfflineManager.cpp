/*
 * Stores the offline flag, then announces every true value, even a repeated one.
 */
#include "game/net/OfflineManager.h"

#include "game/framework/msg/MsgDispatcher.h"

void OfflineManager::isOffLine(bool value) {
    _isOffLine = value;
    if (value) MsgDispatcher::SendMsg(this, EVENT_CHANGE_OFFLINE, {});
}
