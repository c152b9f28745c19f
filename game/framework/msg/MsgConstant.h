#pragma once
// Message names the share layer refers to by constant.

#include <string_view>

#include "game/framework/msg/MsgNames.h"

struct MsgConstant {
    static constexpr std::string_view MSG_LOGIN_CODE = msg::MsgLoginCode;
};
