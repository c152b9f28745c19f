/*
 * Holds the server-tuned switches, limits and lists of the game as one record, CommConfigBean,
 * with small records for the entries of its lists. The member initialisers act as the fallback
 * configuration, so changing one changes behaviour wherever the server leaves that member out.
 * wireFields() ties each member to its JSON key, and the nested records describe themselves the
 * same way, so a list of them can be handled entry by entry. Keys are kept exactly as spelt, since
 * a string that differs by one letter no longer names the same member.
 */
#pragma once
// The server configuration "config". A member missing from the JSON keeps the default below;
// list members are null (std::nullopt) until the JSON names them.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// Per distribution channel, the version codes in which ads are hidden.
struct ChannelInfo {
    static constexpr std::string_view kName = "ChannelInfo";
    std::string channel;
    // Whole version codes are listed, not a range: {12, 14} leaves 13 out. An empty list names no
    // version for the channel.
    std::vector<int> version;

    static constexpr auto wireFields() {
        return std::tuple{field("channel", &ChannelInfo::channel), field("version", &ChannelInfo::version)};
    }
    bool operator==(const ChannelInfo&) const = default;
};

// Both values start at 0, so an entry that names only one of them leaves the other at zero.
struct SonNoAddCoin {
    static constexpr std::string_view kName = "SonNoAddCoin";
    int share_son_buildDayFloor = 0;
    int share_son_coinTime = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("share_son_buildDayFloor", &SonNoAddCoin::share_son_buildDayFloor),
                          field("share_son_coinTime", &SonNoAddCoin::share_son_coinTime)};
    }
    bool operator==(const SonNoAddCoin&) const = default;
};

// One invitation withdrawal tier: its cost in contribution coins, the cash, the daily limit.
struct MasterAndApprentice {
    static constexpr std::string_view kName = "MasterAndApprentice";
    int share_withdraw_cost = 0;
    // A Decimal, while the cost beside it is a whole number of coins; the two are different units
    // and must not be compared or added.
    Decimal share_withdraw_cash;
    int share_withdraw_limitDaily = 0;

    static constexpr auto wireFields() {
        using R = MasterAndApprentice;
        return std::tuple{field("share_withdraw_cost", &R::share_withdraw_cost),
                          field("share_withdraw_cash", &R::share_withdraw_cash),
                          field("share_withdraw_limitDaily", &R::share_withdraw_limitDaily)};
    }
    bool operator==(const MasterAndApprentice&) const = default;
};

struct ShareBySonCoin {
    static constexpr std::string_view kName = "ShareBySonCoin";
    // The spelling is part of the wire key, here and in wireFields(), so the string must stay as
    // it is even if the member is renamed.
    int share_sonVidio_timeFloor = 0;
    int share_bySon_coinOnce = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("share_sonVidio_timeFloor", &ShareBySonCoin::share_sonVidio_timeFloor),
                          field("share_bySon_coinOnce", &ShareBySonCoin::share_bySon_coinOnce)};
    }
    bool operator==(const ShareBySonCoin&) const = default;
};
using ShareGrandSonCoin = ShareBySonCoin;

// A partial JSON is normal: one that names only rv_time_limit as 10 gives 10 there, while
// rv_amount_limit stays 200 and ad_show stays true. Code that builds this record by hand starts
// from the same defaults.
struct CommConfigBean {
    static constexpr std::string_view kName = "CommConfigBean";
    int tip_rv_number = 5;
    int red_close_show_inter_number = 0;
    bool ad_show = true;
    bool ad_rv_two = false;
    // Order matters: {3, 1} and {1, 3} are different settings and compare unequal. Like the other
    // optional lists it must be tested for null before use, and null is not the same as a list the
    // server sent empty.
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
    // The default 0 is neither named group, so without a server value the group is decided by user
    // id.
    int user_type = 0;  // test group: 1 "A", 2 "B", else by user id
    int rv_amount_limit = 200;
    int rv_time_limit = 30;
    bool share_actEntry_show = false;
    bool share_advertise_show = false;
    bool lcukLottery_show = false;
    // Separate from the switch above: turning lcukLottery_show on without also sending this leaves
    // the maximum at 0.
    int lcukLottery_maxNum = 0;
    std::optional<std::vector<SonNoAddCoin>> share_noCoin_sonVideoTime;
    std::optional<std::vector<MasterAndApprentice>> share_witharaw_class;
    std::optional<std::vector<ShareBySonCoin>> share_bySon_coin;
    // ShareGrandSonCoin is only an alias of ShareBySonCoin, so this list and the one above have
    // the same type. The compiler cannot catch one being passed for the other, and a field added
    // for one appears in both.
    std::optional<std::vector<ShareGrandSonCoin>> share_byGrandSon_coin;
    int activation_level = 80;
    // The default is negative, so it stays distinguishable from a 0 sent by the server.
    int af_minute = -1;

    // Every member above is paired here with its key. Several neighbours share a type, so a key
    // paired with the wrong member pointer would still compile; check both halves of a pair when
    // editing.
    static constexpr auto wireFields() {
        using R = CommConfigBean;
        return std::tuple{field("tip_rv_number", &R::tip_rv_number),
                          field("red_close_show_inter_number", &R::red_close_show_inter_number),
                          field("ad_show", &R::ad_show),
                          field("ad_rv_two", &R::ad_rv_two),
                          field("shop_config", &R::shop_config),
                          field("tixian_rv_show", &R::tixian_rv_show),
                          field("float_rv", &R::float_rv),
                          field("tixian_dialog", &R::tixian_dialog),
                          field("value_rv", &R::value_rv),
                          field("red_dialog_show", &R::red_dialog_show),
                          field("complete_inter_show", &R::complete_inter_show),
                          field("game_inter_show", &R::game_inter_show),
                          field("pass_rv_show", &R::pass_rv_show),
                          field("level_pass_inter_show", &R::level_pass_inter_show),
                          field("qiandao_inter_show", &R::qiandao_inter_show),
                          field("red_inter_show", &R::red_inter_show),
                          field("channels", &R::channels),
                          field("game_inter_show_num", &R::game_inter_show_num),
                          field("user_type", &R::user_type),
                          field("rv_amount_limit", &R::rv_amount_limit),
                          field("rv_time_limit", &R::rv_time_limit),
                          field("share_actEntry_show", &R::share_actEntry_show),
                          field("share_advertise_show", &R::share_advertise_show),
                          field("lcukLottery_show", &R::lcukLottery_show),
                          field("lcukLottery_maxNum", &R::lcukLottery_maxNum),
                          field("share_noCoin_sonVideoTime", &R::share_noCoin_sonVideoTime),
                          field("share_witharaw_class", &R::share_witharaw_class),
                          field("share_bySon_coin", &R::share_bySon_coin),
                          field("share_byGrandSon_coin", &R::share_byGrandSon_coin),
                          field("activation_level", &R::activation_level),
                          field("af_minute", &R::af_minute)};
    }
    // Compares lists entry by entry and in order, which relies on the nested records having their
    // own equality. A null list equals only another null list.
    bool operator==(const CommConfigBean&) const = default;
};

}  // namespace protocol
