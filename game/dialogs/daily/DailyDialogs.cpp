/*
 * Registers the daily panels under their names and supplies the queueing rules. Each
 * Current...Facts() function gathers live state from the managers into a plain struct, and the
 * matching rule decides from that struct alone, so a rule can be tried with made-up facts and no
 * managers.
 */
#include "game/dialogs/daily/DailyDialogs.h"

#include "game/cashout/WdData.h"
#include "game/data/CommDataManager.h"
#include "game/dialogs/daily/Panel_Gold.h"
#include "game/dialogs/daily/Panel_Signin.h"
#include "game/dialogs/daily/Panel_ccg.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/Panel_Lottery.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"

void RegisterDailyDialogs() {
    ViewRegistry::RegisterPanel<Panel_Signin>(PanelName::Panel_Signin);
    ViewRegistry::RegisterPanel<Panel_ccg>(PanelName::Panel_ccg);
    ViewRegistry::RegisterPanel<Panel_Gold>(PanelName::Panel_Gold);
    ViewRegistry::RegisterPanel<Panel_Lottery>(PanelName::Panel_Lottery);
}

bool QueuePiggyBank(const PiggyFacts& f) { return f.online && f.loginDay > 1 && f.cggFlag && f.yesterdayCoins > 0; }

PiggyFacts CurrentPiggyFacts() {
    PiggyFacts f;
    f.online = !OfflineManager::Instance().isOffLine();
    f.cggFlag = CommDataManager::Instance().isShowCgg();
    // Without a withdrawal record loginDay and yesterdayCoins stay 0, so QueuePiggyBank() answers
    // false.
    if (const WithDrawInfo* info = WdData::Instance().info()) {
        f.loginDay = info->loginDay;
        f.yesterdayCoins = info->yesterday_reward_value;
    }
    return f;
}

// The limit is exclusive: with maxNum 3 the lottery still opens after 2 spins today but not after
// 3.
bool AutoOpenLottery(const LotteryFacts& f) { return f.show && !f.firstGame && f.todayUsage < f.maxNum; }

LotteryFacts CurrentLotteryFacts() {
    LotteryFacts f;
    const CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    const LotteryData& d = LotteryManager::Instance().lotteryData;
    f.show = config.lcukLottery_show;
    f.maxNum = config.lcukLottery_maxNum;
    f.firstGame = d.first_Login_game;
    f.todayUsage = d.today_usage_num;
    return f;
}

// Reads the same two numbers as AutoOpenLottery() with the opposite comparison, so a maxNum of 0
// counts as reached before the first spin.
bool LotteryLimitReached() {
    return LotteryManager::Instance().lotteryData.today_usage_num >= CommHttpDataManager::Instance().getCommConfig().lcukLottery_maxNum;
}
