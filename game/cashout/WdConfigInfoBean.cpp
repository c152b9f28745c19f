/*
 * Converts the withdrawal configuration to and from JSON. parse turns text into an object and
 * hands it to fromJson, which fills a fresh bean field by field; toJson builds the reverse. Both
 * directions spell out the same keys, so a field added to one must be added to the other.
 */
#include "game/cashout/WdConfigInfoBean.h"

#include "protocol/JsonFields.h"

nlohmann::ordered_json WdConfigInfoBean::toJson() const {
    // Created as an explicit array so that an empty tier list is written as [] and not null.
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const WdMoneyLevel& l : money_level) levels.push_back({{"money", jsonfields::number(l.money)}, {"count", l.count}});
    // An unset info is written as null, so its key is still present.
    return {
        {"money_level", levels},
        {"first_start_profit_percent", first_start_profit_percent},
        {"first_end_profit_percent", first_end_profit_percent},
        {"other_start_profit_percent", other_start_profit_percent},
        {"other_end_profit_percent", other_end_profit_percent},
        {"start_transform_percent", start_transform_percent},
        {"end_transform_percent", end_transform_percent},
        {"first_money", first_money},
        {"info", info ? info->toJson() : nlohmann::ordered_json()},
        {"list_rate", list_rate},
    };
}

WdConfigInfoBean WdConfigInfoBean::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = "WdConfigInfoBean";
    WdConfigInfoBean b;
    if (const auto* levels = jsonfields::array(obj, r, "money_level")) {
        for (const auto& e : *levels) {
            // Entries that are not objects are dropped, which shifts later tiers: [{..}, 5, {..}]
            // gives two, the second from index 2.
            if (!e.is_object()) continue;
            WdMoneyLevel l;
            read(e, "WdMoneyLevel", "money", l.money);
            read(e, "WdMoneyLevel", "count", l.count);
            b.money_level.push_back(l);
        }
    }
    read(obj, r, "first_start_profit_percent", b.first_start_profit_percent);
    read(obj, r, "first_end_profit_percent", b.first_end_profit_percent);
    read(obj, r, "other_start_profit_percent", b.other_start_profit_percent);
    read(obj, r, "other_end_profit_percent", b.other_end_profit_percent);
    read(obj, r, "start_transform_percent", b.start_transform_percent);
    read(obj, r, "end_transform_percent", b.end_transform_percent);
    read(obj, r, "first_money", b.first_money);
    // Without an info object, b.info stays unset.
    if (const auto* info = jsonfields::object(obj, r, "info")) b.info = WithDrawInfo::fromJson(*info);
    read(obj, r, "list_rate", b.list_rate);
    return b;
}

// Gives nullopt only when parseObject yields no object.
std::optional<WdConfigInfoBean> WdConfigInfoBean::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "WdConfigInfoBean");
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}
