/*
 * Maps a panel's enum value to its text through a table indexed by that value.
 */
#include "game/framework/view/PanelName.h"

#include <array>

std::string_view PanelNameText(PanelName name) {
    // Must keep the enum's order: 11 reads names[11], "Panel_Win".
    static constexpr std::array<std::string_view, 17> names = {
        "None",       "Panel_Lottery", "Panel_Update",   "Panel_WithDraw", "Panel_Setting", "Panel_Disconnected",
        "Panel_Gold", "Panel_Share",   "Panel_Fail",     "Panel_RedBag",   "Panel_Complete", "Panel_Win",
        "Panel_Level_Up", "Panel_WD",  "Panel_Signin",   "Panel_ccg",      "Panel_GoShare"};
    int i = static_cast<int>(name);
    return i >= 0 && i < int(names.size()) ? names[std::size_t(i)] : names[0];
}
