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
    if (panelName == PanelName::Panel_RedBag) {
        const int* first = panelArgs.find<int>(0);
        if (!first || *first != 4) return false;
    }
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
        if (!ViewRegistry::HasPanel(head.name)) {
            // A dialog of a later build: it keeps its place so the order stays as asked.
            LogUtil::Log("PM", "no panel class for " + std::string(PanelNameText(head.name)) + "; kept at the head");
            return false;
        }
        if (PanelMgr::Instance().ShowPanel(head.name, head.param)) return first;
        DebugUtil::LogError("PM", std::string(PanelNameText(head.name)) + " could not be shown; next in queue");
        if (!mAppendPanel.empty() && mAppendPanel.front().name == head.name) mAppendPanel.erase(mAppendPanel.begin());
        first = false;
    }
    return false;
}
