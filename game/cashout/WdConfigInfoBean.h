#pragma once
// The withdrawal configuration is the wire record; the game names it without the namespace.

#include "game/cashout/WithDrawInfo.h"
#include "protocol/WithdrawRecords.h"

using protocol::WdConfigInfoBean;
using protocol::WdMoneyLevel;
