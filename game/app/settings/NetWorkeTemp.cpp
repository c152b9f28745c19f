#include "game/app/settings/NetWorkeTemp.h"

#include "game/app/settings/NetworkProbe.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"

void NetWorkeTemp::Init() { Schedule(0); }

void NetWorkeTemp::Schedule(double delay) {
    auto run = [this] {
        networkIsOk();
        Schedule(kInterval);
    };
    if (delay <= 0) {
        // At once, as the first check of the watch.
        run();
        return;
    }
    engine()->after(node(), delay, run);
}

void NetWorkeTemp::networkIsOk() {
    const bool reachable = NetworkProbe::IsReachable();
    if (!reachable && !isOpen) {
        isOpen = true;
        PanelMgr::Instance().ShowPanel(PanelName::Panel_Disconnected);
    } else if (reachable && isOpen) {
        isOpen = false;
        PanelMgr& panels = PanelMgr::Instance();
        const bool wasShown = panels.isShowPanel(PanelName::Panel_Disconnected);
        panels.DestroyPanel(PanelName::Panel_Disconnected);
        // Gone without its close, so nothing else resumes the order side it paused; another
        // open dialog still holds it and resumes it as it closes.
        if (wasShown && panels.panels.empty() && PanelBase::links().resumeOrders) PanelBase::links().resumeOrders();
    }
}
