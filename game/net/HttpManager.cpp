/*
 * Fetches the server time through CommHttpClient and saves single key-value pairs through
 * HttpClient. Both saves build their body here and share legacySave for sending, logging and the
 * callback.
 */
#include "game/net/HttpManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/LocalStore.h"
#include "game/net/CommHttpClient.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/HttpClient.h"

namespace {
constexpr std::string_view kHttpManagerTag = "HttpManager";
using OJson = nlohmann::ordered_json;

// The effect of a save's answer; 0 when it carries none.
int effectOf(const std::optional<nlohmann::json>& data) {
    // The value is for the log alone: a save answered with effect 0 still runs its action.
    if (!data || !data->is_object()) return 0;
    auto it = data->find("effect");
    return it != data->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// logText is captured as a bare pointer and read when the answer arrives, so it must outlive the
// request, as a string literal does. path is copied at once.
void legacySave(const char* path, const OJson& body, const char* logText, std::function<void()> action) {
    HttpClient::Instance().POST<nlohmann::json>(
        path, body.dump(), [logText, action = std::move(action)](bool ok, std::optional<nlohmann::json> data) {
            // finishLegacy has logged the status or code by now.
            if (!ok) return;
            engine::Log::info(kHttpManagerTag, std::string(logText) + std::to_string(effectOf(data)));
            if (action) action();
        });
}
}  // namespace

void HttpManager::GetServerTime(std::function<void(int64_t)> action) {
    CommHttpClient* c = CommHttpClient::Instance();
    if (!c) {
        engine::Log::error(kHttpManagerTag, "no CommHttpClient is placed; server time not asked");
        return;
    }
    c->GET<nlohmann::json>("en/get/servertime",
                           [action = std::move(action)](bool ok, const std::string&, std::optional<nlohmann::json> data) {
                               if (!ok || !data || !data->is_object()) return;
                               auto it = data->find("servertime");
                               // A time sent as text or as a fraction is dropped without a call.
                               if (it == data->end() || !it->is_number_integer()) return;
                               if (action) action(it->get<int64_t>());
                           });
}

void HttpManager::SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action) {
    // OJson::array is spelled out so that the one entry stays a list, as in
    // "data":[{"data_k":"a","data_v":"1"}]; bare braces around one JSON value may be taken as that
    // value itself.
    const OJson body = {{"user_id", LocalStore::getInt("user_id", 0)},
                        {"app_id", netsupport::sdkData().appID},
                        {"data", OJson::array({OJson{{"data_k", key}, {"data_v", value}}})}};
    legacySave("en/user/data", body, "存数据返回码", std::move(action));
}

void HttpManager::SetTimeKeyValue(const std::string& key, const std::string& value, int time,
                                  std::function<void()> action) {
    // User and app ids come from the login record and NetIdentity here, whereas SetKeyValue takes
    // them from LocalStore and SdkData.
    const OJson body = {{"user_id", CommHttpDataManager::Instance().getUserInfo().ID},
                        {"app_id", NetIdentity::serverAppID()},
                        {"hour", time},
                        {"data", OJson::array({OJson{{"data_k", key}, {"data_v", value}}})}};
    legacySave("en/user/cache", body, "有效存数据返回码", std::move(action));
}
