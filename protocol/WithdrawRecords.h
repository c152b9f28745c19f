#pragma once
// Withdrawals: the configuration (tiers and piggy-bank percentages), the player's withdrawal
// record kept in the server's user data, the list of past applications and the application.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// A configuration by key; value is the JSON text of a WdConfigInfoBean.
struct WdConfigInfo {
    static constexpr std::string_view kName = "WdConfigInfo";
    std::string value;

    static constexpr auto wireFields() { return std::tuple{field("value", &WdConfigInfo::value)}; }
    bool operator==(const WdConfigInfo&) const = default;
};

struct WdUserData {
    static constexpr std::string_view kName = "WdUserData";
    std::string data_k;
    std::string data_v;

    static constexpr auto wireFields() {
        return std::tuple{field("data_k", &WdUserData::data_k), field("data_v", &WdUserData::data_v)};
    }
    bool operator==(const WdUserData&) const = default;
};

struct WdUserDataSaveRequest {
    static constexpr std::string_view kName = "WdUserDataSaveRequest";
    int user_id = 0;
    int app_id = 0;
    std::vector<WdUserData> data;

    static constexpr auto wireFields() {
        using R = WdUserDataSaveRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("data", &R::data)};
    }
    bool operator==(const WdUserDataSaveRequest&) const = default;
};

struct WdUserDataGetRequest {
    static constexpr std::string_view kName = "WdUserDataGetRequest";
    int user_id = 0;
    int app_id = 0;
    std::vector<std::string> key;

    static constexpr auto wireFields() {
        using R = WdUserDataGetRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("key", &R::key)};
    }
    bool operator==(const WdUserDataGetRequest&) const = default;
};

struct WdUserDataGetResponse {
    static constexpr std::string_view kName = "WdUserDataGetResponse";
    int user_id = 0;
    int app_id = 0;
    std::optional<std::vector<WdUserData>> data;

    static constexpr auto wireFields() {
        using R = WdUserDataGetResponse;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("data", &R::data)};
    }
    bool operator==(const WdUserDataGetResponse&) const = default;
};

// The list of past applications; open_id is null for a player without WeChat binding.
struct WdLvRequest {
    static constexpr std::string_view kName = "WdLvRequest";
    int user_id = 0;
    int app_id = 0;
    int wd_type = 0;
    int page = 0;
    int page_size = 0;
    std::optional<std::string> open_id;

    static constexpr auto wireFields() {
        using R = WdLvRequest;
        return std::tuple{field("user_id", &R::user_id),     field("app_id", &R::app_id),
                          field("wd_type", &R::wd_type),     field("page", &R::page),
                          field("page_size", &R::page_size), field("open_id", &R::open_id)};
    }
    bool operator==(const WdLvRequest&) const = default;
};

// One past application; status 1 under review, 2 paid, anything else failed.
struct WdLvResponseBen {
    static constexpr std::string_view kName = "WdLvResponseBen";
    int id = 0;
    std::int64_t created_at = 0;  // Unix seconds
    std::int64_t updated_at = 0;
    Decimal withdraw_value;  // yuan
    int status = 0;

    static constexpr auto wireFields() {
        using R = WdLvResponseBen;
        return std::tuple{field("id", &R::id), field("created_at", &R::created_at), field("updated_at", &R::updated_at),
                          field("withdraw_value", &R::withdraw_value), field("status", &R::status)};
    }
    bool operator==(const WdLvResponseBen&) const = default;
};

struct WdLvResponse {
    static constexpr std::string_view kName = "WdLvResponse";
    std::optional<std::vector<WdLvResponseBen>> GetUserWithdrawResp;

    static constexpr auto wireFields() {
        return std::tuple{field("GetUserWithdrawResp", &WdLvResponse::GetUserWithdrawResp)};
    }
    bool operator==(const WdLvResponse&) const = default;
};

// A withdrawal application. t: Unix seconds at sending.
struct CacheRequest {
    static constexpr std::string_view kName = "CacheRequest";
    int user_id = 0;
    int app_id = 0;
    int wd_type = 0;
    Decimal withdraw_value;
    int level = 0;
    std::string openid;
    std::int64_t t = 0;

    static constexpr auto wireFields() {
        using R = CacheRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("wd_type", &R::wd_type),
                          field("withdraw_value", &R::withdraw_value), field("level", &R::level),
                          field("openid", &R::openid), field("t", &R::t)};
    }
    bool operator==(const CacheRequest&) const = default;
};

struct CacheResponse {
    static constexpr std::string_view kName = "CacheResponse";

    static constexpr auto wireFields() { return std::tuple{}; }
    bool operator==(const CacheResponse&) const = default;
};

// Remaining times one tier amount may still be taken.
struct LeaveCount {
    static constexpr std::string_view kName = "LeaveCount";
    Decimal money;
    int count = 0;

    static constexpr auto wireFields() { return std::tuple{field("money", &LeaveCount::money), field("count", &LeaveCount::count)}; }
    bool operator==(const LeaveCount&) const = default;
};

// The player's withdrawal record, kept under the user-data key "with_draw_info_new_every".
struct WithDrawInfo {
    static constexpr std::string_view kName = "WithDrawInfo";
    int today_reward_value = 0;      // piggy-bank coins collected today
    int yesterday_reward_value = 0;  // yesterday's coins, claimable today
    int reward_value = 0;            // coins of the reward being credited
    int reward_count = 0;            // rewards credited to the piggy bank, all time
    std::vector<LeaveCount> leave_num;
    int loadDay = 0;
    Decimal totalEcpm;  // sum of the reported ad revenues
    int createVersion = 0;
    std::string lastDate;  // server day key of the last day the record was seen
    int wdIndex = 0;
    int loginDay = 0;

    static constexpr auto wireFields() {
        using R = WithDrawInfo;
        return std::tuple{field("today_reward_value", &R::today_reward_value),
                          field("yesterday_reward_value", &R::yesterday_reward_value),
                          field("reward_value", &R::reward_value),
                          field("reward_count", &R::reward_count),
                          field("leave_num", &R::leave_num),
                          field("loadDay", &R::loadDay),
                          field("totalEcpm", &R::totalEcpm),
                          field("createVersion", &R::createVersion),
                          field("lastDate", &R::lastDate),
                          field("wdIndex", &R::wdIndex),
                          field("loginDay", &R::loginDay)};
    }
    bool operator==(const WithDrawInfo&) const = default;
};

// One tier: the amount in yuan and the times it may be taken (-1: no limit).
struct WdMoneyLevel {
    static constexpr std::string_view kName = "WdMoneyLevel";
    Decimal money;
    int count = 0;

    static constexpr auto wireFields() { return std::tuple{field("money", &WdMoneyLevel::money), field("count", &WdMoneyLevel::count)}; }
    bool operator==(const WdMoneyLevel&) const = default;
};

struct WdConfigInfoBean {
    static constexpr std::string_view kName = "WdConfigInfoBean";
    std::vector<WdMoneyLevel> money_level;  // the tiers in the server's order
    int first_start_profit_percent = 0;
    int first_end_profit_percent = 0;
    int other_start_profit_percent = 0;
    int other_end_profit_percent = 0;
    int start_transform_percent = 0;  // share of a reward's coins for the piggy bank, first rewards
    int end_transform_percent = 0;    // the same from the eighth reward on
    std::vector<int> first_money;
    std::optional<WithDrawInfo> info;  // attached after loading
    std::vector<int> list_rate;

    static constexpr auto wireFields() {
        using R = WdConfigInfoBean;
        return std::tuple{field("money_level", &R::money_level),
                          field("first_start_profit_percent", &R::first_start_profit_percent),
                          field("first_end_profit_percent", &R::first_end_profit_percent),
                          field("other_start_profit_percent", &R::other_start_profit_percent),
                          field("other_end_profit_percent", &R::other_end_profit_percent),
                          field("start_transform_percent", &R::start_transform_percent),
                          field("end_transform_percent", &R::end_transform_percent),
                          field("first_money", &R::first_money),
                          field("info", &R::info),
                          field("list_rate", &R::list_rate)};
    }
    bool operator==(const WdConfigInfoBean&) const = default;
};

}  // namespace protocol
