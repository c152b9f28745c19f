#include "game/framework/view/PM.h"

#include <string>

#include "game/framework/util/LogUtil.h"

bool PM::appendPanel(PanelName panelName, const ParamList& panelArgs) {
    LogUtil::Log("g_appendPanel:", std::string(PanelNameText(panelName)) + "    " + std::to_string(mAppendPanel.size()));
    for (const PanelInfo& info : mAppendPanel) LogUtil::Log("g_遍历:", PanelNameText(info.name));
    if (mAppendPanel.empty()) {
        mAppendPanel.push_back({panelName, panelArgs});
        Show(mAppendPanel.back());
        return true;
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
    if (!mAppendPanel.empty()) Show(mAppendPanel.front());
}

void PM::Show(const PanelInfo& info) {
    if (show_) show_(info.name, info.param);
    else LogUtil::Log("PM", std::string("no panel manager to show ") + std::string(PanelNameText(info.name)));
}
