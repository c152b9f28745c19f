#pragma once
// The withdrawal record kept on the server ("with_draw_info_new_every") is the wire record; the
// game names it without the namespace.

#include "protocol/WithdrawRecords.h"

using protocol::LeaveCount;
using protocol::WithDrawInfo;
