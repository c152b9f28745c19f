/*
 * Builds the game server's account, configuration and user data requests and spreads the answers
 * over the local store, analytics and the callers' callbacks. login and bind share sendLogin,
 * whose answer handler stores the user record. userId() reads the ID back from that record, so
 * requests made before a login has been stored carry user_id 0. getConfig and getUpdate share
 * getConfigValue but treat failure differently. Without a placed CommHttpClient nothing is sent.
 */
#include "game/net/CommHttpManager.h"

#include "engine/core/Log.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/Singletons.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "protocol/JsonFields.h"

namespace {

constexpr std::string_view kTag = "CommHttpManager";
using OJson = nlohmann::ordered_json;

// The placed client; without one the call fails at once (logged), as if the network were down.
CommHttpClient* client() {
    CommHttpClient* c = CommHttpClient::Instance();
    if (!c) engine::Log::error(kTag, "no CommHttpClient is placed; request not sent");
    return c;
}

// Parses the stored login record on each call, so a new login takes effect with the next request.
int userId() { return CommHttpDataManager::Instance().getUserInfo().ID; }

// The server's list form with a single entry: key "a" and value "1" give
// [{"data_k":"a","data_v":"1"}]. entryValue reads the same form back.
OJson userData(const std::string& key, const std::string& value) {
    return OJson::array({OJson{{"data_k", key}, {"data_v", value}}});
}

// The first entry of a data list whose data_k is key (any entry when key is null).
std::optional<std::string> entryValue(const nlohmann::json& answer, const std::string* key) {
    // No object, no data array or no matching entry gives nullopt, which callers can tell from an
    // entry that exists but is empty.
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find("data");
    if (it == answer.end() || !it->is_array()) return std::nullopt;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        auto k = e.find("data_k");
        if (key && (k == e.end() || !k->is_string() || k->get<std::string>() != *key)) continue;
        auto v = e.find("data_v");
        // A matching entry without a value counts as found and empty. Other non-string values come
        // back as their JSON text, so 5 becomes "5".
        if (v == e.end() || v->is_null()) return std::string();
        return v->is_string() ? v->get<std::string>() : v->dump();
    }
    return std::nullopt;
}

}  // namespace

CommHttpManager::Links& CommHttpManager::links() {
    static Links l;
    // The static initialiser registers the reset on the first call only. The lambda needs no
    // capture because l is static, and a reset empties the hooks while references to l stay valid.
    static const bool registered = (Singletons::registerReset([] { l = {}; }), true);
    (void)registered;
    return l;
}

int CommHttpManager::getVersionCode() const { return NetIdentity::versionCode(); }

void CommHttpManager::login(LoginAction action) { sendLogin(0, "", "", false, std::move(action)); }

// The same request as login, told apart on the wire by platform 1 and a filled token and openid.
void CommHttpManager::bind(const std::string& token, const std::string& openId, LoginAction action) {
    sendLogin(1, token, openId, true, std::move(action));
}

// isBind is not sent; it decides what the answer handler does. A bind records the weixin
// properties, while a device login sets the analytics user and reports is_register.
void CommHttpManager::sendLogin(int platform, const std::string& token, const std::string& openId, bool isBind,
                                LoginAction action) {
    CommHttpClient* c = client();
    if (!c) {
        if (action) action(false, std::nullopt);
        return;
    }
    // An ordered_json, so the fields go out in the order written here.
    const OJson body = {{"user_id", 0},
                        {"app_id", NetIdentity::serverAppID()},
                        {"platform", platform},
                        {"token", token},
                        {"openid", openId},
                        {"device_id", NetIdentity::deviceId()},
                        {"name", ""},
                        {"avatar_url", ""},
                        {"country", "cn"},
                        {"adid", ""},
                        {"app_version", std::to_string(getVersionCode())}};
    c->POST<nlohmann::json>(
        URL_LOGIN, body.dump(),
        [isBind, action = std::move(action)](bool ok, const std::string& msg, std::optional<nlohmann::json> data) {
            std::optional<CommLoginResponse> record;
            if (ok && data && data->is_object()) {
                // payloadFrom can throw on a record of the wrong shape. Caught here, the failure
                // still reaches action below as false instead of leaving the callback early.
                try {
                    record = netsupport::payloadFrom<CommLoginResponse>(*data);
                } catch (const std::exception& e) {
                    engine::Log::error(kTag, std::string("login record not readable: ") + e.what());
                }
            }
            if (!ok) engine::Log::warn(kTag, std::string(isBind ? "bind" : "device login") + " not done: " + msg);
            if (record) {
                if (isBind) {
                    DotManager::Instance().UserSetOnce("weixin", record->name);
                    DotManager::Instance().UserSetOnce("weixin_open_id", record->openid);
                    DotManager::Instance().UserSetOnce("weixin_union_id", record->unionid);
                }
                // updateUserInfo later sends this count back to the server, so it has to follow
                // the server's value from here on.
                CommDataManager::Instance().setRvCount(record->rv_count);
                // Read from the raw answer directly into a Decimal, independent of how the record
                // holds the amount.
                Decimal money;
                jsonfields::read(*data, "CommLoginResponse", "money", money);
                CommDataManager::Instance().setCurrentMoney(money);
                // Comes before saveUserInfo, whose first-login bookkeeping reports "Reg" and the
                // once-only properties, so those follow the analytics login.
                if (!isBind) DotManager::Instance().Login(std::to_string(record->ID));
                // Taken from the raw answer; CommHttpClient::getHeaders adds the token to later
                // requests.
                SessionToken::takeFrom(*data);
                CommHttpDataManager::Instance().saveUserInfo(*record);
                // Runs after saveUserInfo, so a hook that asks for the user record gets the new
                // one.
                if (!isBind && links().setRegister) links().setRegister(record->is_register);
            }
            // Success needs a readable record too: an answer that is ok but carries an array gives
            // false and nullopt. Moving the record in the same call is fine, since a moved-from
            // optional still reports has_value.
            if (action) action(ok && record.has_value(), std::move(record));
        });
}

// done gets the request's success and, separately, the value, so callers must check both. A
// payload of {"value": 5} gives true with nullopt, because only a string is accepted.
void CommHttpManager::getConfigValue(const std::string& configKey,
                                     std::function<void(bool, std::optional<std::string>)> done) {
    CommHttpClient* c = client();
    // Sealed before the client check, so a sealing failure is logged even when no client is
    // placed.
    auto q = AesCbcUtil::EncodeQuery(configKey, std::to_string(getVersionCode()), std::to_string(NetIdentity::serverAppID()));
    if (!c || !q) {
        if (!q) engine::Log::warn(kTag, "configuration query not sealed: " + std::string(q.message()));
        return done(false, std::nullopt);
    }
    c->GET<nlohmann::json>(std::string(URL_CONFIG) + "?en=" + *q,
                           [done = std::move(done)](bool ok, const std::string&, std::optional<nlohmann::json> data) {
                               std::optional<std::string> value;
                               if (ok && data && data->is_object())
                                   if (auto it = data->find("value"); it != data->end() && it->is_string())
                                       value = it->get<std::string>();
                               done(ok, std::move(value));
                           });
}

void CommHttpManager::getConfig(const std::string& configKey, std::function<void()> action) {
    getConfigValue(configKey, [action = std::move(action)](bool ok, std::optional<std::string> value) {
        // action runs only once a new configuration has been stored. On failure it is not called
        // and the stored configuration stays in use.
        if (!ok || !value) return;
        auto bean = netsupport::parseRecord<CommConfigBean>(*value);
        if (!bean) {
            engine::Log::error(kTag, "configuration not readable; the previous one stays");
            return;
        }
        CommHttpDataManager::Instance().saveCommConfig(*bean);
        if (action) action();
    });
}

// Unlike getConfig, action runs whatever the outcome, so a caller can continue its flow without a
// notice. On failure updateInfo keeps its earlier content.
void CommHttpManager::getUpdate(const std::string& configKey, std::function<void()> action) {
    getConfigValue(configKey, [action = std::move(action)](bool ok, std::optional<std::string> value) {
        if (ok && value) {
            // The value is itself JSON text, hence a second parse. With exceptions turned off, bad
            // text gives a discarded value, which is not an object and ends in the warning.
            auto j = nlohmann::json::parse(*value, nullptr, false);
            if (j.is_object() && j.contains("data") && j["data"].is_object()) {
                CommHttpDataManager::Instance().updateInfo = CommUpdate::fromJson(j["data"]);
            } else {
                engine::Log::warn(kTag, "update notice not readable");
            }
        }
        if (action) action();
    });
}

void CommHttpManager::updateUserInfo() {
    // Counts calls, not requests: it rises even when no client is placed.
    ++updateUserInfoCalls_;
    UpdateUserRequest r;
    r.user_id = userId();
    r.app_id = NetIdentity::serverAppID();
    r.app_version = std::to_string(getVersionCode());
    r.af_adset_id = DataManager::af_adset_id();
    r.af_keyevent = DataManager::af_keyevent();
    r.android_id = AndroidSend::getAndroidId();
    r.rv_count = CommDataManager::Instance().getRvCount();
    // A std::string payload takes the answer text without unwrapping it, and the null callback
    // means no caller hears the result.
    if (CommHttpClient* c = client()) c->POST<std::string>(URL_UPDATE_USER, netsupport::recordText(r), nullptr);
}

// Takes the request by value and overwrites the identity fields, so callers fill in only the
// members they want to change.
void CommHttpManager::updateUserMore(UpdateUserRequest request) {
    request.user_id = userId();
    request.app_id = NetIdentity::serverAppID();
    request.app_version = std::to_string(getVersionCode());
    request.android_id = AndroidSend::getAndroidId();
    // Kept after the identity fields are filled in and before the client check, so the list holds
    // each request as built, sent or not.
    updateUserMore_.push_back(request);
    if (CommHttpClient* c = client()) c->POST<std::string>(URL_UPDATE_USER, netsupport::recordText(request), nullptr);
}

void CommHttpManager::resetUserInfo(std::function<void(bool)> action) {
    CommHttpClient* c = client();
    if (!c) {
        if (action) action(false);
        return;
    }
    const OJson body = {{"user_id", userId()},
                        {"app_id", NetIdentity::serverAppID()},
                        {"device_id", NetIdentity::deviceId()},
                        {"fields", OJson::array({"money", "total_money", "coin"})}};
    // A json payload: a text one would take any answer, a refusal included, as success.
    c->POST<nlohmann::json>(URL_RESET_USER, body.dump(), [action = std::move(action)](bool ok, const std::string& msg, auto) {
        if (!ok) engine::Log::warn(kTag, "account reset refused: " + msg);
        if (action) action(ok);
    });
}

void CommHttpManager::saveUserData(std::string_view key, std::string_view value) {
    LogUtil::Log(kTag, "key==>" + std::string(value));
    saved_.push_back({std::string(key), std::string(value)});
    const OJson body = {{"user_id", userId()},
                        {"app_id", NetIdentity::serverAppID()},
                        {"data", userData(std::string(key), std::string(value))}};
    if (CommHttpClient* c = client()) c->POST<std::string>(URL_SAVE_USER_DATA, body.dump(), nullptr);
}

void CommHttpManager::getUserDataText(const std::string& key, std::function<void(bool, const std::string&)> res) {
    CommHttpClient* c = client();
    if (!c) return;
    const OJson body = {{"user_id", userId()}, {"app_id", NetIdentity::serverAppID()}, {"key", OJson::array({key})}};
    c->POST<nlohmann::json>(URL_GET_USER_DATA, body.dump(),
                            [res = std::move(res)](bool ok, const std::string&, std::optional<nlohmann::json> data) {
                                if (!ok) return;
                                // The request named a single key, so the first entry is taken
                                // whatever its data_k. No entry reports false with an empty text,
                                // while an entry with a null value reports true.
                                auto value = data ? entryValue(*data, nullptr) : std::nullopt;
                                if (res) res(value.has_value(), value.value_or(""));
                            });
}

void CommHttpManager::saveUserCache(const std::string& key, const std::string& value, std::function<void()>) {
    // Uses the same table name as getUserCache, which is what lets a saved entry be found again.
    const OJson body = {{"user_id", userId()},
                        {"app_id", NetIdentity::serverAppID()},
                        {"table_name", CACHE_TABLE_NAME},
                        {"hour", 0},
                        {"data", userData(key, value)}};
    if (CommHttpClient* c = client()) c->POST<nlohmann::json>(URL_USER_CACHE_SAVE, body.dump(), nullptr);
}

void CommHttpManager::getUserCache(const std::string& key, std::function<void(bool, std::optional<std::string>)> action) {
    CommHttpClient* c = client();
    if (!c) {
        if (action) action(false, std::nullopt);
        return;
    }
    // No key is sent: the whole table is asked for, and the wanted entry is picked out of the
    // answer.
    const OJson body = {{"user_id", userId()}, {"app_id", NetIdentity::serverAppID()}, {"table_name", CACHE_TABLE_NAME}};
    c->POST<nlohmann::json>(URL_USER_CACHE_GET, body.dump(),
                            [key, action = std::move(action)](bool ok, const std::string&, std::optional<nlohmann::json> data) {
                                if (!action) return;
                                if (!ok || !data) return action(false, std::nullopt);
                                // true only says that the server answered. A key that is not in
                                // the table gives true with nullopt, and if a key occurs twice the
                                // first entry wins.
                                action(true, entryValue(*data, &key));
                            });
}
