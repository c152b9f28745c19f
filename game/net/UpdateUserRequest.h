#pragma once
// The user update the game server takes at "en/update/userinfo". JSON members are the field
// names, in this order.

#include <string>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"
#include "protocol/JsonFields.h"

struct UpdateUserRequest {
    int user_id = 0;
    int app_id = 0;
    std::string app_version;
    int coin = 0;
    Decimal money;
    int rv_count = 0;
    std::string name;
    std::string did;
    int device_type = 0;
    std::string af_status;
    std::string android_id;
    std::string af_adset_id;
    std::string af_keyevent;

    nlohmann::ordered_json toJson() const {
        return {{"user_id", user_id},         {"app_id", app_id},         {"app_version", app_version},
                {"coin", coin},               {"money", jsonfields::number(money)},
                {"rv_count", rv_count},       {"name", name},             {"did", did},
                {"device_type", device_type}, {"af_status", af_status},   {"android_id", android_id},
                {"af_adset_id", af_adset_id}, {"af_keyevent", af_keyevent}};
    }
};
