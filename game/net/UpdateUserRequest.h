#pragma once
// The user update sent to "en/update/userinfo" is the wire record; the game names it without the
// namespace.

#include "protocol/AccountRecords.h"

using protocol::UpdateUserRequest;
