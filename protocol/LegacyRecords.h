/*
 * Data carriers built like those of InviteRecords.h: a kName label, a wireFields() table of names
 * and member pointers, and a memberwise equality. The two saves wrap a payload, by default a list
 * of key and value pairs, in the ids of the user and the app, and are answered by EffectData.
 * UpdateUser goes out on its own and is answered by LoginModel.
 */
#pragma once
// The older facade's bodies: a key-value save, an expiring key-value save and the user update
// after a change of the legacy cash balance. Every member is sent, defaults included.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// Both halves are text, so a number or a whole record has to be turned into a string before it
// goes into data_v and parsed again after it comes back.
struct GetUserDataModelKV {
    static constexpr std::string_view kName = "GetUserDataModelKV";
    std::string data_k;
    std::string data_v;

    static constexpr auto wireFields() {
        return std::tuple{field("data_k", &GetUserDataModelKV::data_k), field("data_v", &GetUserDataModelKV::data_v)};
    }
    bool operator==(const GetUserDataModelKV&) const = default;
};

// T is the payload and needs an equality of its own for two of these to be compared. kName is the
// same for each T, so the label does not tell what data holds.
template <class T = std::vector<GetUserDataModelKV>>
struct UserDataModel {
    static constexpr std::string_view kName = "UserDataModel";
    int user_id = 0;
    int app_id = 0;
    // The braces give a plain T such as int a zero instead of an undefined value.
    T data{};

    static constexpr auto wireFields() {
        return std::tuple{field("user_id", &UserDataModel::user_id), field("app_id", &UserDataModel::app_id),
                          field("data", &UserDataModel::data)};
    }
    bool operator==(const UserDataModel&) const = default;
};

// Repeats the members of UserDataModel instead of deriving from it, so a change to the shared part
// has to be made in both.
template <class T = std::vector<GetUserDataModelKV>>
struct TimeUserDataModel {
    static constexpr std::string_view kName = "TimeUserDataModel";
    int user_id = 0;
    int app_id = 0;
    // Starts at 0, so the caller has to state the lifetime.
    int hour = 0;
    T data{};

    static constexpr auto wireFields() {
        return std::tuple{field("user_id", &TimeUserDataModel::user_id), field("app_id", &TimeUserDataModel::app_id),
                          field("hour", &TimeUserDataModel::hour), field("data", &TimeUserDataModel::data)};
    }
    bool operator==(const TimeUserDataModel&) const = default;
};

// The answer of both saves (and of the earlier invitation calls).
struct EffectData {
    static constexpr std::string_view kName = "EffectData";
    // An answer that lacks the member looks the same as one that says 0.
    int effect = 0;

    static constexpr auto wireFields() { return std::tuple{field("effect", &EffectData::effect)}; }
    bool operator==(const EffectData&) const = default;
};

// Since defaults are sent too, a caller who only wants to report new money still sends coin 0,
// rv_count 0 and an empty name unless those are filled in first.
struct UpdateUser {
    static constexpr std::string_view kName = "UpdateUser";
    int user_id = 0;
    int app_id = 0;
    std::string app_version;  // dotted: "1.2.3"
    int coin = 0;
    Decimal money;
    int rv_count = 0;
    std::string name;

    static constexpr auto wireFields() {
        using R = UpdateUser;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id),
                          field("app_version", &R::app_version), field("coin", &R::coin),
                          field("money", &R::money), field("rv_count", &R::rv_count), field("name", &R::name)};
    }
    bool operator==(const UpdateUser&) const = default;
};

// The answer of the legacy user update (the client ignores it).
struct LoginModel {
    static constexpr std::string_view kName = "LoginModel";
    // The wire name is in capitals, and update_at below has no "d", unlike created_at. Names have
    // to match the JSON exactly, so these spellings must stay.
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
    Decimal money;
    int rv_count = 0;
    // An int and not a bool: the int reader of JsonFields.cpp accepts 0 or 1 but refuses a JSON
    // true.
    int is_register = 0;

    static constexpr auto wireFields() {
        using R = LoginModel;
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
                          field("is_register", &R::is_register)};
    }
    bool operator==(const LoginModel&) const = default;
};

}  // namespace protocol
