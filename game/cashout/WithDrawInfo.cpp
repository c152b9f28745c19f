/*
 * Converts the withdrawal record to JSON and back; parse turns text into an object and hands it to
 * fromJson. Both directions spell out the same keys by hand, so a field added on one side alone
 * would be lost between a save and the next load.
 */
#include "game/cashout/WithDrawInfo.h"

#include "protocol/JsonFields.h"

// ordered_json keeps the keys in the order written here, where plain json would sort them.
nlohmann::ordered_json WithDrawInfo::toJson() const {
    nlohmann::ordered_json leaves = nlohmann::ordered_json::array();
    for (const LeaveCount& l : leave_num) leaves.push_back({{"money", jsonfields::number(l.money)}, {"count", l.count}});
    return {
        {"today_reward_value", today_reward_value},
        {"yesterday_reward_value", yesterday_reward_value},
        {"reward_value", reward_value},
        {"reward_count", reward_count},
        {"leave_num", leaves},
        {"loadDay", loadDay},
        {"totalEcpm", jsonfields::number(totalEcpm)},
        {"createVersion", createVersion},
        {"lastDate", lastDate},
        {"wdIndex", wdIndex},
        {"loginDay", loginDay},
    };
}

WithDrawInfo WithDrawInfo::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = "WithDrawInfo";
    WithDrawInfo w;
    read(obj, r, "today_reward_value", w.today_reward_value);
    read(obj, r, "yesterday_reward_value", w.yesterday_reward_value);
    read(obj, r, "reward_value", w.reward_value);
    read(obj, r, "reward_count", w.reward_count);
    if (const auto* leaves = jsonfields::array(obj, r, "leave_num")) {
        for (const auto& e : *leaves) {
            // An element that is not an object is dropped, which moves the entries behind it up
            // one position against the configured tiers.
            if (!e.is_object()) continue;
            LeaveCount l;
            read(e, "LeaveCount", "money", l.money);
            read(e, "LeaveCount", "count", l.count);
            w.leave_num.push_back(l);
        }
    }
    read(obj, r, "loadDay", w.loadDay);
    read(obj, r, "totalEcpm", w.totalEcpm);
    read(obj, r, "createVersion", w.createVersion);
    read(obj, r, "lastDate", w.lastDate);
    read(obj, r, "wdIndex", w.wdIndex);
    read(obj, r, "loginDay", w.loginDay);
    return w;
}

std::optional<WithDrawInfo> WithDrawInfo::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "WithDrawInfo");
    // No record is returned only when the text gives no object, so callers can tell unreadable
    // text from a record with default values.
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}
