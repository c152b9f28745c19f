#pragma once
// The user record the game server answers a login with; stored by CommHttpDataManager. JSON
// members are the field names, in this order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct CommLoginResponse {
    int ID = 0;  // the user id every later call sends
    int64_t created_at = 0;
    int64_t update_at = 0;
    int64_t login_at = 0;
    std::string name;
    std::string avatar_url;
    std::string invite_code;
    std::string device_id;
    std::string thirdparty_token;
    std::string openid;
    std::string country;
    std::string adid;
    int app_id = 0;
    std::string app_version;
    int coin = 0;
    double money = 0;
    int rv_count = 0;
    int is_register = 0;
    int is_black = 1;  // 2: black-listed
    std::string unionid;

    nlohmann::ordered_json toJson() const;
    // Members missing from the object keep their defaults.
    static CommLoginResponse fromJson(const nlohmann::json& obj);
    static std::optional<CommLoginResponse> parse(std::string_view text);
};
