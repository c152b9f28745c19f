/*
 * Defines plain value records that describe their own wire form. Each carries a kName and a static
 * wireFields() that pairs every wire name with a pointer to the member holding it, so generic code
 * can walk a record without knowing its type. Saving and loading come in pairs: a save request
 * carries a list of entries, and the matching get response returns such a list or null. Equality
 * is defaulted and compares member by member, lists in order. A new member must be added to
 * wireFields() as well, or it would take part in equality yet be absent from the field list.
 */
#pragma once
// Requests and answers of the main game-server API: login and WeChat binding, the user record
// and its updates, the per-user key-value store and expiring cache, and the configuration and
// update notice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// Sent to the login path: platform 0 is a device login, 1 binds a WeChat account.
struct CommLoginRequest {
    static constexpr std::string_view kName = "CommLoginRequest";
    int user_id = 0;
    int app_id = 0;
    int platform = 0;
    std::string token;
    std::string openid;
    std::string device_id;
    std::string name;
    std::string avatar_url;
    std::string country;
    std::string adid;
    std::string app_version;

    // Needs no instance: the tuple holds names and member pointers, to be applied to whichever
    // record is being handled. The quoted names are the wire keys, so renaming a member in C++
    // must leave its string alone.
    static constexpr auto wireFields() {
        using R = CommLoginRequest;
        return std::tuple{field("user_id", &R::user_id),     field("app_id", &R::app_id),
                          field("platform", &R::platform),   field("token", &R::token),
                          field("openid", &R::openid),       field("device_id", &R::device_id),
                          field("name", &R::name),           field("avatar_url", &R::avatar_url),
                          field("country", &R::country),     field("adid", &R::adid),
                          field("app_version", &R::app_version)};
    }
    // Memberwise, so two requests that differ only in token or app_version are unequal. kName is
    // static and takes no part.
    bool operator==(const CommLoginRequest&) const = default;
};

// The user record a login or bind answers with, stored by the client. session_token is the
// credential later requests send in the Session-Token header.
struct CommLoginResponse {
    static constexpr std::string_view kName = "CommLoginResponse";
    // Upper-case on the wire too, unlike the "user_id" that the requests in this header use for
    // the same number.
    int ID = 0;  // the user id every later call sends
    // The three times are 64-bit, so Unix seconds past 2147483647, the 32-bit limit reached in
    // 2038, still fit.
    std::int64_t created_at = 0;  // Unix seconds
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
    Decimal money;  // cash balance in yuan
    int rv_count = 0;
    int is_register = 0;  // 1 when this login created the user
    // The default is 1, not 0, so a freshly made record does not read as black-listed, and a test
    // must compare with 2 instead of treating the value as a boolean.
    int is_black = 1;     // 2: black-listed
    std::string unionid;
    std::string session_token;

    static constexpr auto wireFields() {
        using R = CommLoginResponse;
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
                          field("is_black", &R::is_black),
                          field("unionid", &R::unionid),
                          field("session_token", &R::session_token)};
    }
    // The defaulted comparison also covers money, so Decimal must itself be equality comparable or
    // this operator would be deleted.
    bool operator==(const CommLoginResponse&) const = default;
};

// Carries whole values for coin, money and rv_count, not a mark of which ones were set. A sender
// that fills in only the name still holds zero coins and default money in the record, so the other
// members should be filled from the current user record first.
struct UpdateUserRequest {
    static constexpr std::string_view kName = "UpdateUserRequest";
    int user_id = 0;
    int app_id = 0;
    std::string app_version;
    int coin = 0;
    Decimal money;
    int rv_count = 0;
    std::string name;
    std::string did;
    int device_type = 0;
    std::string af_status;
    std::string android_id;
    std::string af_adset_id;
    std::string af_keyevent;

    static constexpr auto wireFields() {
        using R = UpdateUserRequest;
        return std::tuple{field("user_id", &R::user_id),         field("app_id", &R::app_id),
                          field("app_version", &R::app_version), field("coin", &R::coin),
                          field("money", &R::money),             field("rv_count", &R::rv_count),
                          field("name", &R::name),               field("did", &R::did),
                          field("device_type", &R::device_type), field("af_status", &R::af_status),
                          field("android_id", &R::android_id),   field("af_adset_id", &R::af_adset_id),
                          field("af_keyevent", &R::af_keyevent)};
    }
    bool operator==(const UpdateUserRequest&) const = default;
};

// Clears the named members of the user record ("money", "total_money", "coin").
struct ResetUser {
    static constexpr std::string_view kName = "ResetUser";
    int user_id = 0;
    int app_id = 0;
    std::string device_id;
    // Holds member names as text, so a misspelt name compiles. Equality respects order: {"money",
    // "coin"} differs from {"coin", "money"}.
    std::vector<std::string> fields;

    static constexpr auto wireFields() {
        using R = ResetUser;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id),
                          field("device_id", &R::device_id), field("fields", &R::fields)};
    }
    bool operator==(const ResetUser&) const = default;
};

// One entry of the per-user key-value store.
struct UserData {
    static constexpr std::string_view kName = "UserData";
    // Key and value are both plain text; a number or structure has to be turned into a string by
    // the caller and read back the same way.
    std::string data_k;
    std::string data_v;

    static constexpr auto wireFields() {
        return std::tuple{field("data_k", &UserData::data_k), field("data_v", &UserData::data_v)};
    }
    bool operator==(const UserData&) const = default;
};

// Several entries can go in one request under one user and app. The list is not optional, so a
// default request holds an empty list, never null.
struct UserDataSaveRequest {
    static constexpr std::string_view kName = "UserDataSaveRequest";
    int user_id = 0;
    int app_id = 0;
    std::vector<UserData> data;

    static constexpr auto wireFields() {
        using R = UserDataSaveRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("data", &R::data)};
    }
    bool operator==(const UserDataSaveRequest&) const = default;
};

struct UserDataGetRequest {
    static constexpr std::string_view kName = "UserDataGetRequest";
    int user_id = 0;
    int app_id = 0;
    // Singular in name but a list: one request can ask for several keys, and the name must stay
    // because it is the wire key.
    std::vector<std::string> key;

    static constexpr auto wireFields() {
        using R = UserDataGetRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("key", &R::key)};
    }
    bool operator==(const UserDataGetRequest&) const = default;
};

struct UserDataGetResponse {
    static constexpr std::string_view kName = "UserDataGetResponse";
    int user_id = 0;
    int app_id = 0;
    // Null and an empty list are different values and compare unequal. Test the optional before
    // reading it, since dereferencing a null one is undefined behaviour.
    std::optional<std::vector<UserData>> data;  // null: nothing stored

    static constexpr auto wireFields() {
        using R = UserDataGetResponse;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("data", &R::data)};
    }
    bool operator==(const UserDataGetResponse&) const = default;
};

// One entry of the expiring cache.
struct UserCacheBean {
    // The same shape as UserData but a distinct type, so cache entries cannot be passed by mistake
    // where stored entries are expected.
    static constexpr std::string_view kName = "UserCacheBean";
    std::string data_k;
    std::string data_v;

    static constexpr auto wireFields() {
        return std::tuple{field("data_k", &UserCacheBean::data_k), field("data_v", &UserCacheBean::data_v)};
    }
    bool operator==(const UserCacheBean&) const = default;
};

// hour 0: the entries lapse at the next server midnight; N > 0: after N hours.
struct UserCacheSaveRequest {
    static constexpr std::string_view kName = "UserCacheSaveRequest";
    int user_id = 0;
    int app_id = 0;
    std::string table_name;
    // Applies to the whole request, so entries with different lifetimes need separate requests.
    // Saved at 22:30 server time, hour 0 lapses after 90 minutes at midnight, while hour 2 lasts
    // until 00:30.
    int hour = 0;
    std::vector<UserCacheBean> data;

    static constexpr auto wireFields() {
        using R = UserCacheSaveRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id),
                          field("table_name", &R::table_name), field("hour", &R::hour), field("data", &R::data)};
    }
    bool operator==(const UserCacheSaveRequest&) const = default;
};

// Asks by table name and has no key list, unlike UserDataGetRequest, so a caller wanting one entry
// has to pick it out of the answer by data_k.
struct UserCacheGetRequest {
    static constexpr std::string_view kName = "UserCacheGetRequest";
    int user_id = 0;
    int app_id = 0;
    std::string table_name;

    static constexpr auto wireFields() {
        using R = UserCacheGetRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id),
                          field("table_name", &R::table_name)};
    }
    bool operator==(const UserCacheGetRequest&) const = default;
};

struct UserCacheGetResponse {
    static constexpr std::string_view kName = "UserCacheGetResponse";
    int user_id = 0;
    int app_id = 0;
    // The answer does not repeat the table name, so a caller with several requests under way must
    // remember which table each one asked for. Null needs the same test as in UserDataGetResponse.
    std::optional<std::vector<UserCacheBean>> data;

    static constexpr auto wireFields() {
        using R = UserCacheGetResponse;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("data", &R::data)};
    }
    bool operator==(const UserCacheGetResponse&) const = default;
};

// The answer of a save: how many entries it changed.
struct CommResponse {
    static constexpr std::string_view kName = "CommResponse";
    // Zero is also the default, so the record alone cannot tell an answer of no changes from one
    // that was never filled in.
    int effect = 0;

    static constexpr auto wireFields() { return std::tuple{field("effect", &CommResponse::effect)}; }
    bool operator==(const CommResponse&) const = default;
};

// A configuration by key: its JSON text, parsed by the caller as the record the key names.
struct CommConfigInfo {
    static constexpr std::string_view kName = "CommConfigInfo";
    // JSON held inside a string, so it takes a second parse after this record is read. An empty
    // string, the default, is not valid JSON and fails that parse.
    std::string value;

    static constexpr auto wireFields() { return std::tuple{field("value", &CommConfigInfo::value)}; }
    bool operator==(const CommConfigInfo&) const = default;
};

// The update notice. The versions are version codes in text; path is the package's URL.
struct CommUpdate {
    static constexpr std::string_view kName = "CommUpdate";
    // Convert both versions to numbers before ordering them: as text "9" sorts after "10".
    // Equality on this record also compares the text, so "09" and "9" differ.
    std::string latest_version;
    std::string force_version;
    std::string path;
    std::string title;
    std::string des;

    static constexpr auto wireFields() {
        using R = CommUpdate;
        return std::tuple{field("latest_version", &R::latest_version), field("force_version", &R::force_version),
                          field("path", &R::path), field("title", &R::title), field("des", &R::des)};
    }
    bool operator==(const CommUpdate&) const = default;
};

// Wraps the notice so that its absence can be expressed: data is null by default, which differs
// from a present CommUpdate whose strings are all empty.
struct CommUpdateData {
    static constexpr std::string_view kName = "CommUpdateData";
    std::optional<CommUpdate> data;

    static constexpr auto wireFields() { return std::tuple{field("data", &CommUpdateData::data)}; }
    bool operator==(const CommUpdateData&) const = default;
};

}  // namespace protocol
