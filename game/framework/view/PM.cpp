/*
 * Shows dialogs one at a time from mAppendPanel, whose front entry is the one on screen.
 * appendPanel shows a dialog at once when the queue is empty and otherwise lets it wait; a closing
 * panel calls showNextPanel, which removes the front and shows its successor. Both go through
 * ShowHead, which leaves a shown entry at the front, so that later requests wait until it is
 * removed.
 */
#include "game/framework/view/PM.h"

#include <string>

#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/ViewRegistry.h"

bool PM::appendPanel(PanelName panelName, const ParamList& panelArgs) {
    LogUtil::Log("g_appendPanel:", std::string(PanelNameText(panelName)) + "    " + std::to_string(mAppendPanel.size()));
    for (const PanelInfo& info : mAppendPanel) LogUtil::Log("g_遍历:", PanelNameText(info.name));
    if (mAppendPanel.empty()) {
        mAppendPanel.push_back({panelName, panelArgs});
        return ShowHead();
    }
    // This check applies to a Panel_RedBag that would have to wait; with an empty queue it was
    // handled above whatever its arguments.
    if (panelName == PanelName::Panel_RedBag) {
        const int* first = panelArgs.find<int>(0);
        if (!first || *first != 4) return false;
    }
    // Goes right behind the dialog on screen: [A, B, C] becomes [A, Panel_WithDraw, B, C]. With
    // one entry, appending gives the same place.
    if (panelName == PanelName::Panel_WithDraw && mAppendPanel.size() > 1)
        mAppendPanel.insert(mAppendPanel.begin() + 1, PanelInfo{panelName, panelArgs});
    else
        mAppendPanel.push_back({panelName, panelArgs});
    return false;
}

void PM::showNextPanel() {
    if (mAppendPanel.empty()) return;
    mAppendPanel.erase(mAppendPanel.begin());
    if (!mAppendPanel.empty()) ShowHead();
}

bool PM::ShowHead() {
    bool first = true;
    while (!mAppendPanel.empty()) {
        // A copy: showing may change the queue (a panel that closes itself at once).
        PanelInfo head = mAppendPanel.front();
        if (show_) {
            show_(head.name, head.param);
            return first;
        }
        // Nothing could close a dialog that never opened, so one without a class or without a
        // skin would hold every dialog behind it.
        if (!ViewRegistry::HasPanel(head.name)) {
            DebugUtil::LogWarn("PM", "no panel class for " + std::string(PanelNameText(head.name)) + "; skipped, next in queue");
        } else if (PanelMgr::Instance().ShowPanel(head.name, head.param)) {
            return first;
        } else {
            DebugUtil::LogError("PM", std::string(PanelNameText(head.name)) + " could not be shown; next in queue");
        }
        // The attempt may already have changed the queue, so the front is removed only if it still
        // carries the failed name.
        if (!mAppendPanel.empty() && mAppendPanel.front().name == head.name) mAppendPanel.erase(mAppendPanel.begin());
        // From here a success belongs to a later entry, so the caller gets false.
        first = false;
    }
    return false;
}
