#pragma once
// The play record mirrored to the server ("user_info") is the wire record; the game names it
// without the namespace.

#include "protocol/UserNetInfo.h"

using protocol::UserNetInfo;
