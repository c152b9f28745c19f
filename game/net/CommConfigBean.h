#pragma once
// The server configuration "config" is the wire record; the game names it without the namespace.
//
// shippedCommConfig(): the default configuration shipped with the game (text resource
// "file/ConfigInfo", logged as "config" with its text), used until a configuration has been
// received; a missing or unreadable resource gives the record's defaults (logged).

#include "protocol/CommConfigBean.h"

using protocol::ChannelInfo;
using protocol::CommConfigBean;
using protocol::MasterAndApprentice;
using protocol::ShareBySonCoin;
using protocol::ShareGrandSonCoin;
using protocol::SonNoAddCoin;

inline constexpr const char* kShippedCommConfigPath = "file/ConfigInfo";

CommConfigBean shippedCommConfig();
