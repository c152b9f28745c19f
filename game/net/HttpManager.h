#pragma once
// The older game-server facade: the server time through the main client, and the two key-value
// saves of the invitation features through the legacy client (HttpClient's server kind, codes
// 0 or 200). A failure calls nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "game/framework/util/Singleton.h"

class HttpManager : public Singleton<HttpManager> {
public:
    // action(servertime) when the server answers with a time.
    void GetServerTime(std::function<void(int64_t serverTime)> action);
    // POST "en/user/data" as the legacy user (the local "user_id", SdkData.appID).
    void SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action);
    // POST "en/user/cache" as the logged-in user, expiring after `time` hours (0: server midnight).
    void SetTimeKeyValue(const std::string& key, const std::string& value, int time, std::function<void()> action);

private:
    friend class Singleton<HttpManager>;
    HttpManager() = default;
};
