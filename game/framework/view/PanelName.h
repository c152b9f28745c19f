#pragma once
// Every dialog of the game; the panel class carries the same name and its skin is
// "Panel/" + name.

#include <string_view>

enum class PanelName : int {
    None = 0,
    Panel_Lottery = 1,
    Panel_Update = 2,
    Panel_WithDraw = 3,
    Panel_Setting = 4,
    Panel_Disconnected = 5,
    Panel_Gold = 6,
    Panel_Share = 7,
    Panel_Fail = 8,
    Panel_RedBag = 9,
    Panel_Complete = 10,
    Panel_Win = 11,
    Panel_Level_Up = 12,
    Panel_WD = 13,
    Panel_Signin = 14,
    Panel_ccg = 15,
    Panel_GoShare = 16,
};

// "Panel_Win" for PanelName::Panel_Win; "None" for values outside the list.
std::string_view PanelNameText(PanelName name);
