#pragma once
// Facade of the main game-server API: device login and WeChat binding, the configuration and
// update notice, the user record, the per-user key-value store and the expiring cache. Every
// call goes through CommHttpClient (sealed bodies, wrapper code 0 is success) and answers on
// the main thread. The user id is the stored login record's ID (0 before the first login).
//
// Each call is also noted in a short journal (savedUserData and the like), which the debug
// view and tests read; nothing is kept beyond it.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/framework/util/Singleton.h"
#include "game/net/CommHttpClient.h"
#include "game/net/CommLoginResponse.h"
#include "game/net/UpdateUserRequest.h"
#include "protocol/Decimal.h"
#include "protocol/RewardRecords.h"

class CommHttpManager : public Singleton<CommHttpManager> {
public:
    static constexpr const char* URL_LOGIN = "en/user/login";
    static constexpr const char* URL_CONFIG = "en/user/config";
    static constexpr const char* URL_UPDATE_USER = "en/update/userinfo";
    static constexpr const char* URL_RESET_USER = "en/reset/user";
    static constexpr const char* URL_SAVE_USER_DATA = "en/user/data";
    static constexpr const char* URL_GET_USER_DATA = "en/get/userdata";
    static constexpr const char* URL_USER_CACHE_SAVE = "en/user/cache";
    static constexpr const char* URL_USER_CACHE_GET = "en/get/usercache";
    static constexpr const char* CACHE_TABLE_NAME = "cache_mkt";
    static constexpr const char* URL_CHECK_AD = "en/check/imp_callback";
    static constexpr const char* URL_SERVER_REWARD = "en/get/server_reward";
    static constexpr const char* ZERO_CACHE_KEY = "zero_cache_key";

    using LoginAction = std::function<void(bool success, std::optional<CommLoginResponse> data)>;

    // Hooks into modules above this layer; unset ones are skipped.
    struct Links {
        std::function<void(int isRegister)> setRegister;  // invitation module's registration flag
        std::function<void()> videoConfirmed;  // the server confirmed a rewarded impression (invitations)
    };
    static Links& links();

    void login(LoginAction action);
    void bind(const std::string& token, const std::string& openId, LoginAction action);
    // On success stores the configuration and calls action; on failure neither.
    void getConfig(const std::string& configKey, std::function<void()> action);
    // Keeps the update notice (CommHttpDataManager.updateInfo) when there is one; action always.
    void getUpdate(const std::string& configKey, std::function<void()> action);
    void updateUserInfo();
    void updateUserMore(UpdateUserRequest request);
    void resetUserInfo(std::function<void(bool success)> action);
    void saveUserData(std::string_view key, std::string_view value);
    // res(true, value) for a stored entry, res(false, null) when the server holds none; a failed
    // request does not call back.
    template <class T>
    void getUserData(const std::string& key, std::function<void(bool, std::optional<T>)> res) {
        getUserDataText(key, [res = std::move(res)](bool found, const std::string& value) {
            if (!res) return;
            if (!found) return res(false, std::nullopt);
            try {
                if constexpr (netsupport::kTakesText<T>) res(true, value);
                else res(true, netsupport::payloadFrom<T>(netsupport::parseJson(value)));
            } catch (const std::exception& e) {
                engine::Log::error("CommHttpManager", std::string("stored user data not readable: ") + e.what());
                res(false, std::nullopt);
            }
        });
    }
    void saveUserCache(const std::string& key, const std::string& value, std::function<void()> action = nullptr);
    // (true, value) for the key; (true, null) when the server holds no such entry; (false, null)
    // on failure.
    void getUserCache(const std::string& key, std::function<void(bool, std::optional<std::string>)> action);
    int getVersionCode() const;

    // ---- rewards (CommHttpManagerRewards.cpp) ----
    using CheckAdAction = std::function<void(bool success, std::optional<protocol::CheckAdInfo> data)>;
    using ServerRewardAction = std::function<void(bool success, std::optional<protocol::ServerRewardInfo> data)>;
    // Asks the server whether the rewarded impression `uuid` was confirmed and pays what the
    // server decides; `publisherRevenue` is only the client's report. A retry of a check that
    // failed in transit must send the same uuid: the server pays an impression once.
    void checkAd(const std::string& uuid, double publisherRevenue, CheckAdAction action, int isMoney = 1);
    // A named reward ("1" new user, "2" sign-in, "4" piggy bank). A valid answer's
    // red_envelope_val is the granted money in coins, whatever the server wrote there.
    void getServerReward(const std::string& type, int id, ServerRewardAction action, Decimal money = {});
    // One more rewarded video today. May be called from the ad SDK's thread: the count and its
    // cache save happen on the main thread.
    void addRvCount();
    // Today's videos reached the configuration's rv_amount_limit.
    bool isMaxRv();
    // Replaces today's count with the server's cache entry, when it holds one.
    void getZeroCache();
    // The client-side risk check passes everyone; the server refuses black-listed accounts
    // itself. action(true) at once.
    void riskUser(const std::string& token, const std::string& location, std::function<void(bool)> action);
    protocol::ZeroCacheInfo MZeroCacheInfo;

    // ---- journal ----
    struct UserDataCall {
        std::string key;
        std::string value;
    };
    const std::vector<UserDataCall>& savedUserData() const { return saved_; }
    int rvCountCalls() const { return rvCountCalls_; }
    int updateUserInfoCalls() const { return updateUserInfoCalls_; }
    const std::vector<UpdateUserRequest>& updateUserMoreCalls() const { return updateUserMore_; }

private:
    friend class Singleton<CommHttpManager>;
    CommHttpManager() = default;

    void getUserDataText(const std::string& key, std::function<void(bool found, const std::string& value)> res);
    void getConfigValue(const std::string& configKey, std::function<void(bool ok, std::optional<std::string> value)> done);
    void sendLogin(int platform, const std::string& token, const std::string& openId, bool isBind, LoginAction action);

    std::vector<UserDataCall> saved_;
    std::atomic<int> rvCountCalls_{0};
    int updateUserInfoCalls_ = 0;
    std::vector<UpdateUserRequest> updateUserMore_;
};
