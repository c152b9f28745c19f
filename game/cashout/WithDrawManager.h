#pragma once
// Withdrawal facade: the configuration and the player's record (kept in the server's user data),
// the list of past applications and the application itself, over WithDrawHttpClient with the
// copies init keeps; the coin/yuan conversion, the piggy-bank credit of a paid reward and the
// per-day counters. Record uploads are also noted in a journal (savedUserData) for tests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/framework/util/TimeUtils.h"

#include "game/cashout/SpModel.h"
#include "game/cashout/WdRules.h"
#include "game/net/HttpSupport.h"
#include "protocol/Decimal.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/util/Singleton.h"

class WithDrawManager : public Singleton<WithDrawManager>, public IMsgSender {
public:
    static constexpr int kCoinsPerYuan = 10000;
    static constexpr const char* kRecordKey = "with_draw_info_new_every";

    struct UserDataCall {
        std::string key;
        std::string value;
    };

    std::string spKey;    // server day key ("2024-3-7"); empty until the server time arrives
    // Copies set once by init at start-up: the main client's base URL, the login's user and app
    // id as text, the package name, the cipher key, the withdrawal configuration key.
    std::string baseUrl;
    std::string userId;
    std::string appId;
    std::string applicationId;
    std::string appKey;
    std::string configKey;
    std::string openId;

    // Called by the configuration step of the start-up: keeps the copies, then asks the server
    // time (which sets the server day and goes on to the withdrawal configuration); `done` runs
    // when the withdrawal set-up is over, or at once when the server time cannot be asked.
    void init(std::string baseUrl, std::string userId, std::string appId, std::string applicationId,
              std::string appKey, std::string configKey, std::string openId, std::function<void()> done);
    // What the server day leads to (the withdrawal configuration); set by the composition root.
    // Gets init's `done`. Unset: `done` runs once the server day is known.
    static inline std::function<void(std::function<void()> done)> loadWdConfig;

    // With an action: the server's Unix time goes to it. Without: the server day key is set
    // and the withdrawal configuration is loaded. A failed request does neither.
    void getServerTime(std::function<void(int64_t serverTime)> action);
    // The local date-time of a Unix time in seconds (device time zone).
    static TimeUtils::DateTime GetDateTime(int64_t timeStamp);
    // Same year and same day of the year.
    static bool isSameDay(const TimeUtils::DateTime& a, const TimeUtils::DateTime& b);
    // "2024-3-7": year, month and day without leading zeros.
    static std::string DayKey(const TimeUtils::DateTime& t);
    double lastEcpm = 0;  // revenue reported for the last rewarded video
    std::string uuId;     // id of the last rewarded video

    // Whole cents, fractions of a cent cut toward zero: 12345 -> 1.23, -12345 -> -1.23.
    static Decimal coinToMoney(int64_t coin);
    // Whole coins, fractions cut toward zero: 0.12345 yuan -> 1234 coins.
    static int64_t moneyToCoin(Decimal yuan);
    // Credits the current reward (record's reward_value) to the piggy bank. `ecpm` is the
    // revenue of the rewarded video that paid it, or 0 when no video did. Without a loaded
    // configuration and record nothing is credited (logged).
    void ecpmToCoin(double ecpm);

    // ---- configuration, record, list and application ----
    static constexpr const char* URL_WD_CONFIG = "en/user/config";
    static constexpr const char* URL_WD_LIST = "en/get/userwithdraw";
    static constexpr const char* URL_WD_CACHE = "en/set/userwithdraw";
    static constexpr const char* URL_USER_DATA = "en/user/data";
    static constexpr const char* URL_GET_USER_DATA = "en/get/userdata";

    // Modules above this layer the record set-up tells of a new day; unset ones are skipped.
    struct Links {
        std::function<void()> newDay;  // the invitation module's day rollover
    };
    static Links& links();

    int level = 0;  // sent with applications; nothing sets it
    std::function<void()> mCallBackAction;  // init's action, called once the record is ready

    // Loads the configuration, then the record (set-up, version rule, day counter) and calls
    // `done` when the record is ready. A failed request or an empty or unreadable configuration
    // stops the chain: `done` is not called and the configuration stays unset.
    void getWdConfig(std::function<void()> done = nullptr);
    // res(true, value) for a stored entry, res(false, null) when none is held or it is not
    // readable as T; a failed request does not call back.
    template <class T>
    void getUserData(const std::string& key, std::function<void(bool, std::optional<T>)> res) {
        getUserDataText(key, [res = std::move(res)](bool found, const std::string& value) {
            if (!res) return;
            if (!found) return res(false, std::nullopt);
            try {
                if constexpr (netsupport::kTakesText<T>) res(true, value);
                else res(true, netsupport::payloadFrom<T>(netsupport::parseJson(value)));
            } catch (const std::exception& e) {
                engine::Log::error("WithDrawManager", std::string("stored user data not readable: ") + e.what());
                res(false, std::nullopt);
            }
        });
    }
    // The record set-up on the answer for the record (null: the server holds none).
    void setUpRecord(std::optional<WithDrawInfo> stored);
    // The past applications, newest first as the server sends them; null when the request failed
    // or the list is missing or empty.
    void getWithDrawList(std::function<void(std::optional<std::vector<WdLvResponseBen>>)> action);
    // Applies for `money` (wd_type is always 1; `type` says who asks). On success the tier's
    // remaining count goes down and the record is saved; action(success, "success" or the
    // server's error text).
    void requestCache(Decimal money, std::function<void(bool success, std::string msg)> action, int type = 1);
    // The history recount of the remaining counts; saves the record when an entry changed.
    void recountFromHistory(const std::vector<WdLvResponseBen>& history);
    // Nothing: the piggy bank is credited through ecpmToCoin.
    void addAdCount(Decimal money, std::function<void()> action);

    std::string getTimeKey() const { return spKey; }
    // Today's counters (key = the server day key); missing or unreadable text reads as zeros.
    SpModel getSpModel(std::string_view key);
    void saveSpModel(std::string_view key, const SpModel& model);
    void addWdNum();
    void addRewardNum();
    int getDayWdNum();
    int getDayRewardNum();

    // Stores the record on the server and announces "event_refresh_leve_pro".
    void saveData();
    void saveUserData(std::string_view key, std::string_view value);
    const std::vector<UserDataCall>& savedUserData() const { return saved_; }

private:
    friend class Singleton<WithDrawManager>;
    WithDrawManager() = default;

    void getUserDataText(const std::string& key, std::function<void(bool found, const std::string& value)> res);
    int userIdNumber() const;
    int appIdNumber() const;

    std::vector<UserDataCall> saved_;
    std::function<void()> initDone_;
};
