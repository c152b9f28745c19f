#pragma once
// Withdrawal facade. This much is here so far: the coin/yuan conversion, the piggy-bank credit
// of a paid reward, the per-day counters it advances and the record save it ends with. The
// server calls are not sent yet: saveUserData logs and records each upload for tests.

#include <string>
#include <string_view>
#include <vector>

#include "game/cashout/SpModel.h"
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

    std::vector<UserDataCall> saved_;
};
