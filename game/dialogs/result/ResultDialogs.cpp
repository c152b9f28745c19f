/*
 * Registers the level-end dialogs and holds the rule for what follows a passed level. The rule is
 * split in two: CurrentLevelUpFacts collects the live values and LevelUpFollowUp decides from them
 * alone, so the decision can be checked without any store. The resultdialog helpers give the
 * dialogs one shared ad check and money format.
 */
#include "game/dialogs/result/ResultDialogs.h"

#include <string>

#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/core/level/DataConstant.h"
#include "game/dialogs/result/Panel_Complete.h"
#include "game/dialogs/result/Panel_Fail.h"
#include "game/dialogs/result/Panel_Level_Up.h"
#include "game/dialogs/result/Panel_Win.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/ads/ChannelMa.h"

void RegisterResultDialogs() {
    ViewRegistry::RegisterPanel<Panel_Level_Up>(PanelName::Panel_Level_Up);
    ViewRegistry::RegisterPanel<Panel_Win>(PanelName::Panel_Win);
    ViewRegistry::RegisterPanel<Panel_Fail>(PanelName::Panel_Fail);
    ViewRegistry::RegisterPanel<Panel_Complete>(PanelName::Panel_Complete);
}

PanelName LevelUpFollowUp(const LevelUpFacts& f) {
    // One failed condition is enough, so a first pass (passLevel 1) queues nothing, not even the
    // sign-in.
    if (!f.adsOn || f.blackUser || !f.normalUser || f.passLevel < 2 || f.rvUsedUp) return PanelName::None;
    if (!f.signedToday) return PanelName::Panel_Signin;
    // With passRvShow 2, a passCount of 4 gives the bag and 3 does not. The > 0 test also keeps 0
    // away from the modulo, and negatives other than -1 give no bag.
    const bool bag = f.passRvShow == -1 || (f.passRvShow > 0 && f.passCount % f.passRvShow == 0);
    return bag ? PanelName::Panel_RedBag : PanelName::None;
}

LevelUpFacts CurrentLevelUpFacts(int passLevel) {
    LevelUpFacts f;
    CommHttpDataManager& http = CommHttpDataManager::Instance();
    const CommConfigBean config = http.getCommConfig();
    f.adsOn = resultdialog::AdsOn();
    f.blackUser = http.isBlackUser();
    f.normalUser = CommDataManager::Instance().isNormalUser();
    f.passLevel = passLevel;
    // Today's count, as the server keeps it; the device's own count never starts a new day.
    f.rvUsedUp = CommHttpManager::Instance().isMaxRv();
    f.signedToday = DataManager::isSignin();
    // Already includes the pass being closed, since the dialog raises it when it is created.
    f.passCount = DataConstant::NUMBER_LEVEL_PASS;
    f.passRvShow = config.pass_rv_show;
    return f;
}

namespace resultdialog {
bool AdsOn() { return ChannelMa::Instance().isShowAd(); }

std::string MoneyText(int unitSize) {
    return CommDataManager::Instance().getCurrentMoney().format(2) + "<size=" + std::to_string(unitSize) + ">元</size>";
}
}  // namespace resultdialog
