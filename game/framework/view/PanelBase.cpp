/*
 * Holds a dialog's settings and its steps from opening to closing. PanelMgr calls OnInit, then
 * OnShowing, and OnShowed when the open transition ends; Close hands the panel back to PanelMgr
 * and moves PM's queue on. Effects on the banner, the native ad and the orders go through the
 * shared Links callbacks, and an unset one is skipped.
 */
#include "game/framework/view/PanelBase.h"

#include <exception>

#include "engine/loop/Engine.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelMgr.h"

PanelBase::PanelBase()
    : PanelStyles{PanelShowStyle::Nomal,      PanelShowStyle::CenterScaleBigNomal, PanelShowStyle::UpToSlide,
                  PanelShowStyle::DownToSlide, PanelShowStyle::LeftToSlide,        PanelShowStyle::RightToSlide,
                  PanelShowStyle::SomeplaceToSlide} {}

// ac and _panelArgs are not copied, so the copy starts without a callable or arguments.
PanelBase::PanelBase(const PanelBase& o)
    : ViewBase(o), isShow(o.isShow), PanelStyles(o.PanelStyles), _setSize(o._setSize),
      _cache(o._cache), _type(o._type), _isClickMaskColse(o._isClickMaskColse), _showStyle(o._showStyle),
      _alpha(o._alpha), _maskStyle(o._maskStyle), _openDuration(o._openDuration) {}

// A panel that goes without onDestroy (never woken) must not stay listed either.
PanelBase::~PanelBase() {
    if (PanelMgr* mgr = PanelMgr::Existing()) mgr->Forget(*this);
}

// PanelMgr holds raw pointers to panels, so they are dropped here. The destructor calls Forget
// again, which then finds nothing left to erase.
void PanelBase::onDestroy() {
    if (PanelMgr* mgr = PanelMgr::Existing()) mgr->Forget(*this);
}

void PanelBase::UseDialogDefaults(PanelName name) {
    _cache = false;
    _type = name;
    // With Nomal, StartShowPanel ends the transition at once, so _openDuration has an effect only
    // after a change of style.
    _showStyle = PanelShowStyle::Nomal;
    _maskStyle = PanelMaskSytle::None;
    _openDuration = 0.5f;
    _alpha = 0.8f;
    _setSize = true;
    mainSkinPath = "Panel/" + std::string(PanelNameText(name));
}

PanelBase::Links& PanelBase::links() {
    static Links l;
    return l;
}

PanelShowStyle PanelBase::GetShowStyle() {
    engine::Engine* e = engine::Engine::current();
    if (PanelStyles.empty() || !e) return _showStyle;
    return PanelStyles[std::size_t(e->random().range(0, int(PanelStyles.size())))];
}

void PanelBase::OnInit(const ParamList& panelArgs) {
    // Stored before Init() so that it can already read panelArgs().
    _panelArgs = panelArgs;
    Init();
    isShow = true;
    if (!_setSize) return;
    if (engine::Node* s = skin()) s->getOrAddComponent<engine::ui::RectTransform>().setSizeDelta(CanvasSize());
}

void PanelBase::OnShowing() {
    // The SDK may refuse; a dialog opens all the same.
    try {
        if (links().removeBanner) links().removeBanner();
    } catch (const std::exception& e) {
        DebugUtil::LogWarn("PanelBase", std::string("removeBanner failed: ") + e.what());
    }
}

void PanelBase::OnShowed() {
    if (_type == PanelName::Panel_Update) return;
    if (links().pauseOrders) links().pauseOrders();
}

void PanelBase::Close() {
    isShow = false;
    if (links().loadBanner) links().loadBanner();
    if (links().removeNativeAd) links().removeNativeAd();
    // Copied because HidePanel can destroy the panel's node before it returns, as it does with the
    // Nomal style; nothing below reads a member.
    const PanelName self = _type;
    PanelMgr::Instance().HidePanel(self);
    PM::Instance().showNextPanel();
    if (self == PanelName::Panel_Update) return;
    if (links().resumeOrders) links().resumeOrders();
}

// Hides by name without moving the queue or calling the links.
void PanelBase::Close(PanelName panel) { PanelMgr::Instance().HidePanel(panel); }

void PanelBase::CloseImmediate() { PanelMgr::Instance().DestroyPanel(_type); }
