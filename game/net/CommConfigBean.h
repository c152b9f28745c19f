#pragma once
// The server configuration "config". A member missing from the JSON keeps its default; list
// members are null (std::nullopt) until the JSON names them.
//
// Shipped(): the default configuration shipped with the game (text resource "file/ConfigInfo"),
// used until a configuration has been received; an unreadable resource gives the defaults.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"

// Per distribution channel, the version codes in which ads are hidden.
struct ChannelInfo {
    std::string channel;
    std::vector<int> version;
};

struct SonNoAddCoin {
    int share_son_buildDayFloor = 0;
    int share_son_coinTime = 0;
};

struct MasterAndApprentice {
    int share_withdraw_cost = 0;
    Decimal share_withdraw_cash;
    int share_withdraw_limitDaily = 0;
};

struct ShareBySonCoin {
    int share_sonVidio_timeFloor = 0;
    int share_bySon_coinOnce = 0;
};
using ShareGrandSonCoin = ShareBySonCoin;

struct CommConfigBean {
    static constexpr const char* kShippedPath = "file/ConfigInfo";

    int tip_rv_number = 5;
    int red_close_show_inter_number = 0;
    bool ad_show = true;
    bool ad_rv_two = false;
    std::optional<std::vector<int>> shop_config;  // shop ids in play order
    bool tixian_rv_show = false;
    bool float_rv = false;
    bool tixian_dialog = false;
    std::optional<std::vector<int>> value_rv;
    int red_dialog_show = 2;
    int complete_inter_show = 2;
    int game_inter_show = 1;
    int pass_rv_show = 2;
    int level_pass_inter_show = 1;
    int qiandao_inter_show = 1;
    int red_inter_show = 2;
    std::optional<std::vector<ChannelInfo>> channels;  // null: no list
    int game_inter_show_num = 2;
    int user_type = 0;  // test group: 1 "A", 2 "B", else by user id
    int rv_amount_limit = 200;
    int rv_time_limit = 30;
    bool share_actEntry_show = false;
    bool share_advertise_show = false;
    bool lcukLottery_show = false;
    int lcukLottery_maxNum = 0;
    std::optional<std::vector<SonNoAddCoin>> share_noCoin_sonVideoTime;
    std::optional<std::vector<MasterAndApprentice>> share_witharaw_class;
    std::optional<std::vector<ShareBySonCoin>> share_bySon_coin;
    std::optional<std::vector<ShareGrandSonCoin>> share_byGrandSon_coin;
    int activation_level = 80;
    int af_minute = -1;

    nlohmann::ordered_json toJson() const;
    static CommConfigBean fromJson(const nlohmann::json& obj);
    static std::optional<CommConfigBean> parse(std::string_view text);
    // The shipped default configuration (logged as "config" with its text); the defaults above
    // when the resource is missing or unreadable (logged).
    static CommConfigBean Shipped();
};
