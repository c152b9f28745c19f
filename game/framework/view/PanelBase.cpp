#include "game/framework/view/PanelBase.h"

#include <exception>

#include "engine/ui/RectTransform.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelMgr.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/AdSdk.h"
#include "game/services/ads/AdUnitId.h"

PanelBase::PanelBase()
    : PanelStyles{PanelShowStyle::Nomal,      PanelShowStyle::CenterScaleBigNomal, PanelShowStyle::UpToSlide,
                  PanelShowStyle::DownToSlide, PanelShowStyle::LeftToSlide,        PanelShowStyle::RightToSlide,
                  PanelShowStyle::SomeplaceToSlide},
      random(std::random_device{}()) {}

PanelBase::PanelBase(const PanelBase& o)
    : ViewBase(o), isShow(o.isShow), PanelStyles(o.PanelStyles), random(std::random_device{}()), _setSize(o._setSize),
      _cache(o._cache), _type(o._type), _isClickMaskColse(o._isClickMaskColse), _showStyle(o._showStyle),
      _alpha(o._alpha), _maskStyle(o._maskStyle), _openDuration(o._openDuration) {}

// A panel that goes without onDestroy (never woken) must not stay listed either.
PanelBase::~PanelBase() {
    if (PanelMgr* mgr = PanelMgr::Existing()) mgr->Forget(*this);
}

void PanelBase::onDestroy() {
    if (PanelMgr* mgr = PanelMgr::Existing()) mgr->Forget(*this);
}

void PanelBase::UseDialogDefaults(PanelName name) {
    _cache = false;
    _type = name;
    _showStyle = PanelShowStyle::Nomal;
    _maskStyle = PanelMaskSytle::None;
    _openDuration = 0.5f;
    _alpha = 0.8f;
    _setSize = true;
    mainSkinPath = "Panel/" + std::string(PanelNameText(name));
}

PanelShowStyle PanelBase::GetShowStyle() {
    if (PanelStyles.empty()) return _showStyle;
    std::uniform_int_distribution<std::size_t> pick(0, PanelStyles.size() - 1);
    return PanelStyles[pick(random)];
}

void PanelBase::OnInit(const ParamList& panelArgs) {
    _panelArgs = panelArgs;
    Init();
    isShow = true;
    if (!_setSize) return;
    if (engine::Node* s = skin()) s->getOrAddComponent<engine::ui::RectTransform>().setSizeDelta(CanvasSize());
}

void PanelBase::OnShowing() {
    // The SDK may refuse; a dialog opens all the same.
    try {
        AdSdk::current().removeBanner(AdUnitId::AD_ID_BANNER());
    } catch (const std::exception& e) {
        DebugUtil::LogWarn("PanelBase", std::string("removeBanner failed: ") + e.what());
    }
}

void PanelBase::OnShowed() {
    if (_type == PanelName::Panel_Update) return;
    if (ModeSelection* mode = ModeSelection::Ins()) mode->GameStop();
}

void PanelBase::Close() {
    isShow = false;
    AdManager::Instance().loadBanner();
    AdManager::Instance().removeNativeAd();
    const PanelName self = _type;
    PanelMgr::Instance().HidePanel(self);
    PM::Instance().showNextPanel();
    if (self == PanelName::Panel_Update) return;
    if (ModeSelection* mode = ModeSelection::Ins()) mode->PlayGame();
}

void PanelBase::Close(PanelName panel) { PanelMgr::Instance().HidePanel(panel); }

void PanelBase::CloseImmediate() { PanelMgr::Instance().DestroyPanel(_type); }
