#pragma once
// The daily reward dialogs (sign-in, piggy bank, gold) and the lucky lottery, and the rules the
// main scene follows to queue them. RegisterDailyDialogs() puts the dialogs in the view
// registry; the game's start-up calls it once (tests call it in their set-up).

#include <string>

void RegisterDailyDialogs();

// The main scene queues the piggy bank when all of these hold.
struct PiggyFacts {
    bool online = false;
    int loginDay = 0;
    bool cggFlag = false;
    int yesterdayCoins = 0;
};
bool QueuePiggyBank(const PiggyFacts& f);
PiggyFacts CurrentPiggyFacts();

// The main scene opens the lottery by itself (one second after it starts) when all of these hold;
// otherwise it marks the first game over and stores the record.
struct LotteryFacts {
    bool show = false;         // the configuration's lcukLottery_show
    bool firstGame = true;     // the record's first_Login_game
    int todayUsage = 0;
    int maxNum = 0;            // the configuration's lcukLottery_maxNum
};
bool AutoOpenLottery(const LotteryFacts& f);
LotteryFacts CurrentLotteryFacts();
// The lottery button's check: today's spins have reached the configuration's limit.
bool LotteryLimitReached();
