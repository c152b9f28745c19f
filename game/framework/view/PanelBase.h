#pragma once
// PanelBase: a dialog shown over the scene by PanelMgr, named by its PanelName, with a dimming
// mask behind it and an open/close transition chosen by its show style.
//
//   OnInit(args)   keeps args, Init(), sets isShow; with setSize the skin becomes as large as
//                  the canvas
//   OnShowing()    takes the banner ad off the screen
//   OnShowed()     (the open transition ended) pauses the order side, except for Panel_Update
//   Close()        how a panel closes itself: reloads the banner, removes the native ad, hides
//                  the panel, shows the next queued dialog (PM) and, except for Panel_Update,
//                  resumes the order side
//   Close(name)    hides another panel; CloseImmediate() destroys this one without transition
//
// The bases' defaults are the framework's; the game's dialogs take UseDialogDefaults() in their
// OnInitFront (no cache, Nomal style, no mask click, 0.5 s, opacity 0.8, sized to the canvas).

#include <functional>
#include <vector>

#include "game/framework/msg/ParamList.h"
#include "game/framework/view/PanelName.h"
#include "game/framework/view/PanelStyle.h"
#include "game/framework/view/ViewBase.h"

class PanelBase : public ViewBase {
public:
    PanelBase();
    PanelBase(const PanelBase& o);
    ~PanelBase() override;
    std::string_view typeName() const override { return "PanelBase"; }

    // What a dialog does to the rest of the game as it opens and closes (the banner, the native
    // ad, the order side); the start-up sets these, since the view layer sits below them all.
    struct Links {
        std::function<void()> removeBanner;    // as a dialog shows
        std::function<void()> pauseOrders;     // once it has shown (not the update dialog)
        std::function<void()> loadBanner;      // as it closes
        std::function<void()> removeNativeAd;  // as it closes
        std::function<void()> resumeOrders;    // once it has closed (not the update dialog)
    };
    static Links& links();

    std::function<void(int)> ac;  // handed over by the ShowPanel that takes a callable
    bool isShow = true;
    std::vector<PanelShowStyle> PanelStyles;

    bool setSize() const { return _setSize; }
    void setSize(bool v) { _setSize = v; }
    bool cache() const { return _cache; }
    void cache(bool v) { _cache = v; }
    PanelName type() const { return _type; }
    void type(PanelName v) { _type = v; }
    bool isClickMaskColse() const { return _isClickMaskColse; }
    void isClickMaskColse(bool v) { _isClickMaskColse = v; }
    PanelShowStyle showStyle() const { return _showStyle; }
    void showStyle(PanelShowStyle v) { _showStyle = v; }
    float alpha() const { return _alpha; }
    void alpha(float v) { _alpha = v; }
    PanelMaskSytle maskStyle() const { return _maskStyle; }
    void maskStyle(PanelMaskSytle v) { _maskStyle = v; }
    float openDuration() const { return _openDuration; }
    void openDuration(float v) { _openDuration = v; }
    const ParamList& panelArgs() const { return _panelArgs; }

    // One of PanelStyles at random.
    PanelShowStyle GetShowStyle();

    virtual void OnInit(const ParamList& panelArgs);
    virtual void OnShowing();
    virtual void OnResetArgs(const ParamList& panelArgs) { _panelArgs = panelArgs; }
    virtual void OnShowed();
    virtual void Close();
    virtual void Close(PanelName panel);
    virtual void CloseImmediate();
    virtual void OnHideFront() { _cache = false; }
    virtual void OnHideDone() {}

protected:
    void onDestroy() override;
    // The settings every dialog of the game uses; type and skin path "Panel/" + name.
    void UseDialogDefaults(PanelName name);

    bool _setSize = false;
    bool _cache = false;
    PanelName _type = PanelName::None;
    bool _isClickMaskColse = true;
    PanelShowStyle _showStyle = PanelShowStyle::CenterScaleBigNomal;
    float _alpha = 0;
    PanelMaskSytle _maskStyle = PanelMaskSytle::None;
    float _openDuration = 0;
    ParamList _panelArgs;
};
