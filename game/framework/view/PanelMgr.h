#pragma once
// PanelMgr: opens, stacks, hides and destroys the dialogs (panels).
//
// ShowPanel(name, args):
//   - already open: writes the error line "面板已打开>>>>" + name, makes it current, deactivates
//     it, OnInit(args), OnShowing(), puts it on the Panel layer again;
//   - else: a node named after the panel with the class registered under the name
//     (ViewRegistry), OnInit(args), the mask behind it, listed in panels and on top of
//     panelsDethList, restacked, current, OnShowing(), transform identity;
//   then the open transition of current's show style (which activates it again). Returns the
//   panel, or null (logged with the name) when the name has no class or its skin is not there.
// HidePanel(name) runs the close transition (its end destroys the panel) and takes the panel off
// the stack; DestroyPanel(name) destroys at once.
//
// The transitions animate the panel's skin (its child named after the panel) with the tween
// components TweenScale / TweenPosition / TweenAlpha over the panel's openDuration:
//   Nomal                at once: OnShowed / DestroyPanel
//   CenterScaleBigNomal  scale 0 -> 1, linear; OnShowed at the end; backwards, then destroy
//   UpToSlide/DownToSlide  move from (0, +-2000, 0) to the origin, in-out sine
//   LeftToSlide/RightToSlide  move from (-+1000, 0, 0), in-out sine, while fading 0 -> 1
//   SomeplaceToSlide     move from a random point inside the skin's size while scaling 0 -> 1,
//                        linear
// Before a transition starts every running tween completes at once (as the tween components'
// own PlayForward would); the move tween (scale for CenterScaleBigNomal) carries the end.
//
// The mask ("Panel/PanelMask", kept in the game's cache) fills the canvas in black at the
// panel's alpha, under the panel and below its skin. A left click on it hides the panel (only
// the hiding, not the rest of Close) when the panel's mask style is Open; else it only blocks.
//
// Single instance (Instance()); Singletons::resetAll() drops it.

#include <functional>
#include <map>
#include <vector>

#include "engine/scene/Node.h"
#include "game/framework/msg/ParamList.h"
#include "game/framework/util/Singleton.h"
#include "game/framework/view/PanelName.h"
#include "game/framework/view/PanelStyle.h"

class PanelBase;

class PanelMgr : public Singleton<PanelMgr> {
public:
    using PanelShowStyle = ::PanelShowStyle;
    using PanelMaskSytle = ::PanelMaskSytle;

    static constexpr const char* kMaskPath = "Panel/PanelMask";

    struct CacheClass {
        PanelName panelName = PanelName::None;
        ParamList objectValue;
    };

    // Keeping hidden panels and queueing requests behind open ones; no part of the game sets it.
    static inline bool cache = false;

    std::map<PanelName, PanelBase*> panels;
    std::vector<CacheClass> cachePanel;
    std::vector<PanelBase*> panelsDethList;  // stacking order, the last on top
    PanelBase* current = nullptr;

    PanelBase* ShowPanel(PanelName panelName, const ParamList& panelArgs = {});
    PanelBase* ShowPanel(PanelName panelName, std::function<void(int)> ac, const ParamList& panelArgs = {});
    void HidePanel(PanelName type);
    void DestroyPanel(PanelName type);
    bool isShowPanel(PanelName type) const { return panels.contains(type); }
    // The open panel of that name, or null.
    PanelBase* Find(PanelName type) const;

    void ChangePanelDeth(PanelBase& panel);
    void StartShowPanel(PanelBase& panel, PanelShowStyle style, bool isOpen);

    // The instance when one exists, without making one.
    static PanelMgr* Existing() { return instance.get(); }
    // A panel going away takes itself off every list.
    void Forget(PanelBase& panel);

private:
    friend class Singleton<PanelMgr>;
    PanelMgr() = default;

    PanelBase* Open(PanelName panelName, const ParamList& panelArgs, std::function<void(int)> ac);
    void MaskStyle(PanelBase& panel);
    std::unique_ptr<engine::Node> MakeMask();
    void ShowCached();

    std::vector<PanelBase*> closing_;  // close transition running
};
