#pragma once
// PM: the queue of dialogs that must appear one after another. The head of the queue is the
// dialog on screen; every panel's Close advances the queue (showNextPanel).
//
// Showing a panel is the panel manager's job: PM calls the show hook set by it. Until one is
// set the queue still keeps its order and logs what it would show.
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
    // except a Panel_RedBag whose first argument is not 4, which is dropped.
    bool appendPanel(PanelName panelName, const ParamList& panelArgs = {});
    // Drops the head and shows the next entry, if any.
    void showNextPanel();

    // The panel manager's way of opening a panel.
    using ShowHook = std::function<void(PanelName, const ParamList&)>;
    void SetShowHook(ShowHook hook) { show_ = std::move(hook); }

private:
    friend class Singleton<PM>;
    PM() = default;

    void Show(const PanelInfo& info);

    ShowHook show_;
};
