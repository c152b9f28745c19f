#pragma once
// PM: the queue of dialogs that must appear one after another. The head of the queue is the
// dialog on screen; every panel's Close advances the queue (showNextPanel).
//
// Showing goes to the show hook when one is set (a stand-in for dialogs not built yet), else to
// PanelMgr. A dialog that cannot be shown there (no class registered under its name, or no
// skin) is logged with its name and left out, and the queue moves on to the next: a missing
// dialog never blocks the ones behind it.
//
// Single instance (Instance()); Singletons::resetAll() drops it.

#include <functional>
#include <vector>

#include "game/framework/msg/ParamList.h"
#include "game/framework/util/Singleton.h"
#include "game/framework/view/PanelName.h"

class PM : public Singleton<PM> {
public:
    struct PanelInfo {
        PanelName name = PanelName::None;
        ParamList param;
    };

    std::vector<PanelInfo> mAppendPanel;

    // True when the panel was shown at once (the queue was empty); else it waits its turn,
    // except a Panel_RedBag whose first argument is not 4, which is dropped. Writes the lines
    // "g_appendPanel:>>>>" + name + four spaces + queue length and "g_遍历:>>>>" + each queued name.
    bool appendPanel(PanelName panelName, const ParamList& panelArgs = {});
    // Drops the head and shows the next entry, if any.
    void showNextPanel();

    // Replaces PanelMgr as the way of opening a queued panel (empty: PanelMgr again).
    using ShowHook = std::function<void(PanelName, const ParamList&)>;
    void SetShowHook(ShowHook hook) { show_ = std::move(hook); }

private:
    friend class Singleton<PM>;
    PM() = default;

    // Shows the head; drops heads that cannot be shown until one is or the queue is empty.
    // False when the entry that was the head at the call was not shown.
    bool ShowHead();

    ShowHook show_;
};
