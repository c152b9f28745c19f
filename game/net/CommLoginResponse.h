#pragma once
// The stored login record is the wire record; the game names it without the namespace.

#include "protocol/AccountRecords.h"

using protocol::CommLoginResponse;
