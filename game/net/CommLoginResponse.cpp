/*
 * Converts the login record to and from JSON. parse turns text into an object and hands it to
 * fromJson, which starts from a default record and fills it field by field; toJson writes the same
 * twenty keys, so a field added to one must be added to the other.
 */
#include "game/net/CommLoginResponse.h"

#include "protocol/JsonFields.h"

namespace {

// A missing key, a null, a string or a fraction leaves out untouched, so the record's default
// stays: 5 is taken, "5" and 5.0 are not.
void read64(const nlohmann::json& obj, const char* name, int64_t& out) {
    auto it = obj.find(name);
    if (it != obj.end() && it->is_number_integer()) out = it->get<int64_t>();
}

// Accepts whole numbers too, so a money of 3 is read as 3.0.
void readDouble(const nlohmann::json& obj, const char* name, double& out) {
    auto it = obj.find(name);
    if (it != obj.end() && it->is_number()) out = it->get<double>();
}

}  // namespace

// ordered_json keeps the keys in the order written here, where plain json would sort them. Empty
// and zero fields are written as well.
nlohmann::ordered_json CommLoginResponse::toJson() const {
    return {
        {"ID", ID}, {"created_at", created_at}, {"update_at", update_at}, {"login_at", login_at},
        {"name", name}, {"avatar_url", avatar_url}, {"invite_code", invite_code}, {"device_id", device_id},
        {"thirdparty_token", thirdparty_token}, {"openid", openid}, {"country", country}, {"adid", adid},
        {"app_id", app_id}, {"app_version", app_version}, {"coin", coin}, {"money", money},
        {"rv_count", rv_count}, {"is_register", is_register}, {"is_black", is_black}, {"unionid", unionid},
    };
}

CommLoginResponse CommLoginResponse::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = "CommLoginResponse";
    CommLoginResponse c;
    read(obj, r, "ID", c.ID);
    read64(obj, "created_at", c.created_at);
    read64(obj, "update_at", c.update_at);
    read64(obj, "login_at", c.login_at);
    read(obj, r, "name", c.name);
    read(obj, r, "avatar_url", c.avatar_url);
    read(obj, r, "invite_code", c.invite_code);
    read(obj, r, "device_id", c.device_id);
    read(obj, r, "thirdparty_token", c.thirdparty_token);
    read(obj, r, "openid", c.openid);
    read(obj, r, "country", c.country);
    read(obj, r, "adid", c.adid);
    read(obj, r, "app_id", c.app_id);
    read(obj, r, "app_version", c.app_version);
    read(obj, r, "coin", c.coin);
    readDouble(obj, "money", c.money);
    read(obj, r, "rv_count", c.rv_count);
    read(obj, r, "is_register", c.is_register);
    read(obj, r, "is_black", c.is_black);
    read(obj, r, "unionid", c.unionid);
    return c;
}

// Null is returned just when parseObject yields no object.
std::optional<CommLoginResponse> CommLoginResponse::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "CommLoginResponse");
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}
