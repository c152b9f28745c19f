#pragma once
// The withdrawal configuration from the server: the tiers in the server's order, the piggy-bank
// percentages, and the player's record once it has been loaded. JSON members are exactly the
// field names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/cashout/WithDrawInfo.h"
#include "protocol/Decimal.h"

// One tier: the amount in yuan and the times it may be taken (-1: no limit).
struct WdMoneyLevel {
    Decimal money;
    int count = 0;
    bool operator==(const WdMoneyLevel&) const = default;
};

struct WdConfigInfoBean {
    std::vector<WdMoneyLevel> money_level;
    int first_start_profit_percent = 0;
    int first_end_profit_percent = 0;
    int other_start_profit_percent = 0;
    int other_end_profit_percent = 0;
    int start_transform_percent = 0;  // share of a reward's coins for the piggy bank, first rewards
    int end_transform_percent = 0;    // the same from the eighth reward on
    std::vector<int> first_money;
    std::optional<WithDrawInfo> info;  // attached after loading
    std::vector<int> list_rate;

    nlohmann::ordered_json toJson() const;
    std::string toText() const { return toJson().dump(); }
    static WdConfigInfoBean fromJson(const nlohmann::json& obj);
    static std::optional<WdConfigInfoBean> parse(std::string_view text);

    bool operator==(const WdConfigInfoBean&) const = default;
};
