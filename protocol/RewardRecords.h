/*
 * Each record pairs plain members with a wireFields() tuple that binds every member's wire name to
 * its member pointer, so code that walks the tuple can handle them all alike. A CheckAdRequest is
 * answered by CheckAdInfo and a ServerRewardRequest by ServerRewardInfo, and both answers may
 * carry a UserInfo. The records hold no logic and check no ranges, so whoever fills or reads them
 * has to do that.
 */
#pragma once
// Cash the server grants: the check of a rewarded-video impression, the named rewards, the user
// record they answer with, and the daily ad counter the client keeps in the server's cache.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// A name with an integer value, the element type of UserInfo::ext. Its own operator== is what lets
// the defaulted comparison of UserInfo compare that list element by element, in order.
struct ExtItem {
    static constexpr std::string_view kName = "ExtItem";
    std::string name;
    int value = 0;

    static constexpr auto wireFields() { return std::tuple{field("name", &ExtItem::name), field("value", &ExtItem::value)}; }
    bool operator==(const ExtItem&) const = default;
};

// The user record after a grant.
struct UserInfo {
    static constexpr std::string_view kName = "UserInfo";
    int ID = 0;
    std::int64_t created_at = 0;
    std::int64_t update_at = 0;
    std::int64_t login_at = 0;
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
    Decimal money;  // balance after the grant
    int rv_count = 0;
    int is_register = 0;
    std::vector<ExtItem> ext;
    // Starts at 1, not 0, so this is no boolean: a test for non-zero would take an ordinary user
    // for a black-listed one. Compare with 2.
    int is_black = 1;  // 2: black-listed
    std::string device_tag;
    Decimal total_money;
    int daily_count = 0;
    Decimal daily_amount;
    std::string af_keyevent;

    // A new member needs an entry here as well. Without one it would still count in operator== but
    // stay unknown to code that goes by this tuple, so a record rebuilt from its fields could
    // differ from the one it came from.
    static constexpr auto wireFields() {
        using R = UserInfo;
        return std::tuple{field("ID", &R::ID),
                          field("created_at", &R::created_at),
                          field("update_at", &R::update_at),
                          field("login_at", &R::login_at),
                          field("name", &R::name),
                          field("avatar_url", &R::avatar_url),
                          field("invite_code", &R::invite_code),
                          field("device_id", &R::device_id),
                          field("thirdparty_token", &R::thirdparty_token),
                          field("openid", &R::openid),
                          field("country", &R::country),
                          field("adid", &R::adid),
                          field("app_id", &R::app_id),
                          field("app_version", &R::app_version),
                          field("coin", &R::coin),
                          field("money", &R::money),
                          field("rv_count", &R::rv_count),
                          field("is_register", &R::is_register),
                          field("ext", &R::ext),
                          field("is_black", &R::is_black),
                          field("device_tag", &R::device_tag),
                          field("total_money", &R::total_money),
                          field("daily_count", &R::daily_count),
                          field("daily_amount", &R::daily_amount),
                          field("af_keyevent", &R::af_keyevent)};
    }
    // Compares all members, the times and counters included: two records of one user that differ
    // just in login_at are unequal. To ask whether two records mean the same user, compare ID.
    bool operator==(const UserInfo&) const = default;
};

// t: Unix seconds at sending; is_test 1 from the test server kind.
struct CheckAdRequest {
    static constexpr std::string_view kName = "CheckAdRequest";
    int user_id = 0;
    int app_id = 0;
    std::string uniq_id;  // the id attached to the rewarded-video load
    Decimal rv_value;     // the revenue the ad reported
    int app_ver = 0;
    int is_money = 0;
    int is_test = 0;
    std::int64_t t = 0;

    static constexpr auto wireFields() {
        using R = CheckAdRequest;
        return std::tuple{field("user_id", &R::user_id),   field("app_id", &R::app_id),
                          field("uniq_id", &R::uniq_id),   field("rv_value", &R::rv_value),
                          field("app_ver", &R::app_ver),   field("is_money", &R::is_money),
                          field("is_test", &R::is_test),   field("t", &R::t)};
    }
    bool operator==(const CheckAdRequest&) const = default;
};

// isValid starts false and user_info empty, so an object nobody filled in reads as a refusal, not
// as a grant.
struct CheckAdInfo {
    static constexpr std::string_view kName = "CheckAdInfo";
    bool isValid = false;  // the server found the impression
    Decimal money;         // cash granted, yuan
    // At the rate in RewardRules.h, 10000 coins to the yuan, a money of 0.35 goes with 3500 here.
    // moneyToCoins() returns 64 bits while this is an int; with 32 bits it holds up to 2147483647
    // coins, about 214748 yuan.
    int red_envelope_val = 0;  // the same in coins
    // Empty is different from a default UserInfo. Nothing in the type ties it to isValid, so test
    // it on its own before reading the balance.
    std::optional<UserInfo> user_info;

    static constexpr auto wireFields() {
        using R = CheckAdInfo;
        return std::tuple{field("isValid", &R::isValid), field("money", &R::money),
                          field("red_envelope_val", &R::red_envelope_val), field("user_info", &R::user_info)};
    }
    bool operator==(const CheckAdInfo&) const = default;
};

// A named reward; the server decides what type and red_envelope_id are worth.
struct ServerRewardRequest {
    static constexpr std::string_view kName = "ServerRewardRequest";
    int user_id = 0;
    int app_id = 0;
    std::int64_t t = 0;
    std::string type;
    int red_envelope_id = 0;
    Decimal money;
    int app_ver = 0;

    static constexpr auto wireFields() {
        using R = ServerRewardRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("t", &R::t),
                          field("type", &R::type),       field("red_envelope_id", &R::red_envelope_id),
                          field("money", &R::money),     field("app_ver", &R::app_ver)};
    }
    bool operator==(const ServerRewardRequest&) const = default;
};

// Same members and wire names as CheckAdInfo, yet a separate type with its own kName. A change to
// the shape of one does not reach the other.
struct ServerRewardInfo {
    static constexpr std::string_view kName = "ServerRewardInfo";
    bool isValid = false;
    Decimal money;
    int red_envelope_val = 0;
    std::optional<UserInfo> user_info;

    static constexpr auto wireFields() {
        using R = ServerRewardInfo;
        return std::tuple{field("isValid", &R::isValid), field("money", &R::money),
                          field("red_envelope_val", &R::red_envelope_val), field("user_info", &R::user_info)};
    }
    bool operator==(const ServerRewardInfo&) const = default;
};

// Rewarded videos counted today, mirrored to the cache entry "zero_cache_key".
struct ZeroCacheInfo {
    static constexpr std::string_view kName = "ZeroCacheInfo";
    // The record carries no date, so the count alone does not tell which day it belongs to; that
    // has to be known from elsewhere before it is trusted as today's.
    int dayRvCount = 0;

    static constexpr auto wireFields() { return std::tuple{field("dayRvCount", &ZeroCacheInfo::dayRvCount)}; }
    bool operator==(const ZeroCacheInfo&) const = default;
};

}  // namespace protocol
