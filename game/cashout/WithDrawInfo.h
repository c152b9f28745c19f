#pragma once
// The player's withdrawal record, kept on the server under "with_draw_info_new_every". JSON
// members are exactly the field names; members missing from an answer keep their defaults.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"

// Remaining times one tier amount may still be taken.
struct LeaveCount {
    Decimal money;
    int count = 0;
    bool operator==(const LeaveCount&) const = default;
};

struct WithDrawInfo {
    int today_reward_value = 0;      // piggy-bank coins collected today
    int yesterday_reward_value = 0;  // yesterday's coins, claimable today
    int reward_value = 0;            // coins of the reward being credited
    int reward_count = 0;            // rewards credited to the piggy bank, all time
    std::vector<LeaveCount> leave_num;
    int loadDay = 0;
    Decimal totalEcpm;               // sum of the reported ad revenues
    int createVersion = 0;
    std::string lastDate;            // server day key of the last day the record was seen
    int wdIndex = 0;
    int loginDay = 0;

    nlohmann::ordered_json toJson() const;
    std::string toText() const { return toJson().dump(); }
    static WithDrawInfo fromJson(const nlohmann::json& obj);
    static std::optional<WithDrawInfo> parse(std::string_view text);

    bool operator==(const WithDrawInfo&) const = default;
};
