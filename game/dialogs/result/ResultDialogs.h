#pragma once
// The four dialogs that end a level, and what follows the level-passed dialog.
//
// RegisterResultDialogs() puts Panel_Level_Up, Panel_Win, Panel_Fail and Panel_Complete in the
// view registry; the game's start-up calls it once (tests call it in their set-up).

#include "game/framework/view/PanelName.h"

void RegisterResultDialogs();

// What the closing level-passed dialog queues, from the facts it checks in this order:
// ads on, not black-listed, a normal user (device and risk checks clear), passLevel >= 2 and the
// day's rewarded videos not used up; then the sign-in when not signed in today, else the pass
// red bag when passCount is a multiple of passRvShow (0: never, -1: always). None: nothing.
struct LevelUpFacts {
    bool adsOn = false;
    bool blackUser = false;
    bool normalUser = true;
    int passLevel = 0;
    bool rvUsedUp = false;
    bool signedToday = false;
    int passCount = 0;   // level-passed dialogs opened in this process
    int passRvShow = 2;  // the server configuration's pass_rv_show
};
PanelName LevelUpFollowUp(const LevelUpFacts& facts);

// The same facts read from the game's stores for a dialog shown with that passLevel.
LevelUpFacts CurrentLevelUpFacts(int passLevel);

// Common checks of the result dialogs.
namespace resultdialog {
bool AdsOn();
// The balance as the dialogs show it: "12.34<size=N>元</size>".
std::string MoneyText(int unitSize);
}  // namespace resultdialog
