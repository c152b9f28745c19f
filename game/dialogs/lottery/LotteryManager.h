#pragma once
// The lucky lottery's record and the feed of winners it makes up for itself: 48 draws a day that
// pay 2 % or 5 % of a slowly growing pool (at most 28 of them 2 %), and a 15 % grand prize at most
// once a week. The record lives in the server's user data under "LotteryData".
//
// The lottery's clock is the server's: the time fetched at load plus the engine's seconds since,
// so changing the device's date gains nothing. Random draws come from the engine's Random.
//
// Loading never stalls the caller: a record or a server time that does not arrive within
// server.timeout is replaced by a fresh record or the device clock. A record that could not be
// fetched is never written back, so a passing network failure cannot wipe the server's copy.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/dialogs/lottery/LotteryData.h"
#include "game/framework/util/Singleton.h"
#include "game/framework/util/TimeUtils.h"

namespace engine {
class Random;
}

class LotteryManager : public Singleton<LotteryManager> {
public:
    static constexpr const char* kRecordKey = "LotteryData";
    static constexpr int min = 150000000;
    static constexpr int max = 450000000;
    static constexpr int kMax2Percent = 28;
    static constexpr int kIcons = 72;

    LotteryData lotteryData;
    int64_t startTime = 0;  // server Unix seconds at load
    // The day whose free spin came to nothing (the server pays no impression twice, and the free
    // spin has no new one): that day's next spins go behind a video, so a refused free spin
    // cannot block the lottery for the day.
    std::string freeSpinRefusedDay;

    // ---- clock ----
    // Starts the lottery clock at `serverTime` (Unix seconds) from the engine's present time.
    void SetClock(int64_t serverTime);
    int64_t NowSeconds() const;
    TimeUtils::LocalDateTime Now() const;
    std::string Today() const;

    // ---- server ----
    void GetLotteryRequest(std::function<void()> action);
    // Stores the record (not before one is loaded or made, nor after a fetch that failed);
    // false when nothing was sent.
    bool SaveLotteryRequest();
    // SaveLotteryRequest, then waits up to `seconds` for the network to finish it (quit).
    void SaveAndWait(double seconds);
    bool loaded() const { return loaded_; }
    // Used when the dialog opens before a load finished: today's record from the device clock.
    void EnsureLoaded();

    // ---- rules ----
    // The daily reset and the pool restart, with today's date from the lottery clock.
    void DailyReset();
    void CreatTodayInfo(const std::string& date);
    RewardDoc Create(const std::string& date, int hour, int bout, LotteryType type);
    int CountMoney(LotteryType type);
    // Computes the draw's amount when it has none yet.
    void Count(RewardDoc& doc);
    RewardDoc GetLastReward();
    // Up to 10 past draws, newest first; yesterday's slots are made as needed (once each).
    std::vector<RewardDoc> GetRewards();
    // One pool tick (the repeating lottery timer's work).
    void PoolTick();

    // "1000" -> "1,000" + subStr; text that is not a whole number is returned as it is.
    static std::string NumFormat(const std::string& num, const std::string& subStr = "");

    // Seeds the lottery's own draws when there is no engine (benchmarks, rule tests).
    static engine::Random& Rnd();

private:
    friend class Singleton<LotteryManager>;
    LotteryManager() = default;

    void OnRecord(bool answered, const std::string* text);
    void OnServerTime(int64_t serverTime);
    const std::vector<std::string>& NameList();
    std::string TakeName();
    std::string TakeIcon();
    void StartPool();

    double clockBase_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
    bool saveAllowed_ = true;
    int stage_ = 0;  // 1 waiting for the record, 2 for the server time
    std::function<void()> action_;
    std::vector<std::string> nameList_;
    bool nameListRead_ = false;
};
