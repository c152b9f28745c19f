#pragma once
// The play record mirrored to the game server ("user_info") and kept in the local store. JSON
// members are the field names, in this order; decimals are JSON numbers.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"

struct UserNetInfo {
    bool isNewUser = true;
    bool needAsync = true;  // the next save also uploads the record
    int rewardIndex = 0;
    bool has100 = false;
    bool isYd = false;
    int shopId = 0;
    int levelId = 0;
    int passLevel = 0;
    int adCount = 0;
    int wdIndex = 0;
    Decimal totalMoney;
    Decimal withDrawCount;

    nlohmann::ordered_json toJson() const;
    std::string toText() const { return toJson().dump(); }
    // Members missing from the object keep their defaults.
    static UserNetInfo fromJson(const nlohmann::json& obj);
    // Null (logged) when the text is not a JSON object.
    static std::optional<UserNetInfo> parse(std::string_view text);

    bool operator==(const UserNetInfo&) const = default;
};
