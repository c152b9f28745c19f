/*
 * Opens, stacks and closes panels. ShowPanel queues the request, restarts an open panel or has
 * Open build one; StartShowPanel then plays the transition and calls OnShowed at its end.
 * HidePanel plays the transition backwards, and its end calls DestroyPanel, which destroys the
 * node and retries queued requests. The manager keeps raw pointers in panels, panelsDethList,
 * closing_ and current; Forget clears a panel from these and must run before the panel is gone. A
 * closing panel leaves panelsDethList at once but stays in panels until it is destroyed.
 */
#include "game/framework/view/PanelMgr.h"

#include <algorithm>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/input/PointerEventData.h"
#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/view/LayerMgr.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/TweenAlpha.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/TweenScale.h"

namespace {
constexpr int kUiLayer = 5;
constexpr std::string_view kCloneSuffix = "(Clone)";

std::string nameOf(PanelName name) { return std::string(PanelNameText(name)); }

void identity(engine::Node& n) {
    n.setLocalPosition({0, 0, 0});
    n.setLocalEulerAngles({0, 0, 0});
    n.setLocalScale({1, 1, 1});
}

template <class T>
void eraseValue(std::vector<T*>& list, const T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// A single forward run of `duration`, calling `finished` (may be empty) at its end.
void prepare(UITweener& t, float duration, engine::Ease ease, TweenCompleteHandle finished) {
    t.style = TweenStyle::Once;
    t.delay = 0;
    t.duration = duration;
    t.ease = ease;
    t.onFinished = std::move(finished);
}
}  // namespace

PanelBase* PanelMgr::Find(PanelName type) const {
    auto it = panels.find(type);
    return it == panels.end() ? nullptr : it->second;
}

PanelBase* PanelMgr::ShowPanel(PanelName panelName, const ParamList& panelArgs) {
    return ShowPanel(panelName, nullptr, panelArgs);
}

PanelBase* PanelMgr::ShowPanel(PanelName panelName, std::function<void(int)> ac, const ParamList& panelArgs) {
    // With cache on, a panel waits while a different one is registered, including one still
    // playing its close. One request is kept per name, with the arguments of the first, and ac is
    // not stored.
    if (cache && !panels.empty() && !panels.contains(panelName)) {
        bool queued = std::any_of(cachePanel.begin(), cachePanel.end(),
                                  [panelName](const CacheClass& c) { return c.panelName == panelName; });
        if (!queued) cachePanel.push_back({panelName, panelArgs});
        return nullptr;
    }
    // Asked for again while it plays its close: that one ends now and a fresh panel opens.
    if (PanelBase* leaving = Find(panelName);
        leaving && std::find(closing_.begin(), closing_.end(), leaving) != closing_.end())
        DestroyPanel(panelName);
    PanelBase* shown = nullptr;
    if (PanelBase* open = Find(panelName)) {
        DebugUtil::LogError("面板已打开", nameOf(panelName));
        current = open;
        // An empty ac, as passed by the shorter overload, leaves the earlier callable in place.
        if (ac) open->ac = std::move(ac);
        // Switched off while it takes the new arguments; StartShowPanel switches it on again. The
        // mask from the first opening stays, since MaskStyle runs only in Open.
        open->node().setActive(false);
        open->OnInit(panelArgs);
        open->OnShowing();
        LayerMgr::GetInstance().SetLayer(open->node(), LayerType::Panel);
        shown = open;
    } else {
        shown = Open(panelName, panelArgs, std::move(ac));
        if (!shown) return nullptr;
    }
    StartShowPanel(*shown, shown->showStyle(), true);
    return shown;
}

PanelBase* PanelMgr::Open(PanelName panelName, const ParamList& panelArgs, std::function<void(int)> ac) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return nullptr;
    std::unique_ptr<PanelBase> made = ViewRegistry::MakePanel(panelName);
    if (!made) {
        DebugUtil::LogError("PanelMgr", "no panel class for " + nameOf(panelName));
        return nullptr;
    }
    engine::Node& n = e->createNode(nameOf(panelName));
    n.setLayer(kUiLayer);
    n.addComponent<engine::ui::RectTransform>().stretchToParent();
    auto& panel = static_cast<PanelBase&>(n.addComponent(std::move(made)));
    panel.type(panelName);  // the panel's own OnInitFront may say otherwise
    panel.ac = std::move(ac);
    panel.OnInit(panelArgs);
    // Checked before the panel enters the manager's lists, so a failed opening leaves nothing to
    // undo but the node.
    if (!panel.skin()) {
        DebugUtil::LogError("PanelMgr", nameOf(panelName) + " has no skin \"" + panel.mainSkinPath + "\"; not shown");
        n.destroy();
        return nullptr;
    }
    MaskStyle(panel);
    // The key is read after OnInit, so a panel that changed its type is listed under that type,
    // not under panelName.
    panels[panel.type()] = &panel;
    panelsDethList.push_back(&panel);
    // Must come before current is set: ChangePanelDeth returns early for the current panel, and
    // the restack that moves the skin after the mask among the siblings would be skipped.
    ChangePanelDeth(panel);
    current = &panel;
    panel.OnShowing();
    // Done after MaskStyle has moved the node under the Panel layer, so the reset is relative to
    // its new parent.
    identity(n);
    return &panel;
}

std::unique_ptr<engine::Node> PanelMgr::MakeMask() {
    if (auto prefab = ResourceMgr::GetInstance().Load<engine::Prefab>(kMaskPath, true)) return prefab->instantiate();
    // Without the asset the panel still gets a plain mask, so clicks stay blocked.
    auto mask = std::make_unique<engine::Node>("PanelMask");
    mask->setLayer(kUiLayer);
    mask->addComponent<engine::ui::RectTransform>();
    mask->addComponent<engine::ui::Image>();
    return mask;
}

namespace {
// The whole output in canvas units. The canvas is the design size fitted into the screen and
// centred, so on a screen of another shape bands lie beside it; a mask only as large as the
// canvas would leave them bright.
engine::Vec2 ScreenInCanvasUnits(engine::Vec2 canvasSize) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return canvasSize;
    const float scale = engine::ui::Canvas::screenScale(*e);
    if (!(scale > 0)) return canvasSize;
    // Pixels divided by scale give canvas units: a 750 x 1334 canvas on a 1500 x 4000 output at
    // scale 2 gives 750 x 2000. The maximum keeps the result from being smaller than the canvas.
    return {std::max(canvasSize.x, float(e->backend().outputWidth()) / scale),
            std::max(canvasSize.y, float(e->backend().outputHeight()) / scale)};
}
}  // namespace

void PanelMgr::MaskStyle(PanelBase& panel) {
    std::unique_ptr<engine::Node> made = MakeMask();
    std::string name = made->name();
    // Turns "PanelMask(Clone)" into "PanelMask".
    if (auto at = name.find(kCloneSuffix); at != std::string::npos) name.erase(at, kCloneSuffix.size());
    made->setName(std::move(name));
    engine::Node& mask = panel.node().addChild(std::move(made));
    auto& rt = mask.getOrAddComponent<engine::ui::RectTransform>();
    rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.setSizeDelta(ScreenInCanvasUnits(panel.CanvasSize()));
    mask.getOrAddComponent<engine::ui::Image>().setColor({0, 0, 0, panel.alpha()});
    identity(mask);
    // A node reference, so the handler can tell when the mask is gone. The owner and its mask
    // style are looked up at click time, so a later maskStyle() change counts; with a style other
    // than Open the click does nothing.
    engine::NodeRef maskRef = &mask;
    mask.getOrAddComponent<engine::ui::PointerHandlers>().click.add([maskRef](engine::PointerEventData& e) {
        if (e.button != engine::PointerButton::Left) return;
        engine::Node* m = maskRef.get();
        PanelBase* owner = m && m->parent() ? m->parent()->getComponent<PanelBase>() : nullptr;
        if (!owner || owner->maskStyle() != PanelMaskSytle::Open) return;
        if (PanelMgr* mgr = PanelMgr::Existing()) mgr->HidePanel(owner->type());
    });
    LayerMgr::GetInstance().SetLayer(panel.node(), LayerType::Panel);
}

void PanelMgr::ChangePanelDeth(PanelBase& panel) {
    auto it = std::find(panelsDethList.begin(), panelsDethList.end(), &panel);
    if (it == panelsDethList.end()) {
        DebugUtil::LogError("Tip", "面板不存在");
        return;
    }
    if (&panel == current) return;
    // [A, B, C] with A raised becomes [B, C, A], and SetPanelsLayer repeats that order among the
    // siblings.
    panelsDethList.erase(it);
    panelsDethList.push_back(&panel);
    LayerMgr::GetInstance().SetPanelsLayer(panelsDethList);
}

void PanelMgr::HidePanel(PanelName type) {
    PanelBase* panel = Find(type);
    if (!panel) {
        DebugUtil::LogError("Tip", "关闭的 " + nameOf(type) + " 面板不存在!");
        return;
    }
    // A second hide while the first is still playing out changes nothing.
    if (std::find(closing_.begin(), closing_.end(), panel) != closing_.end()) return;
    // Recorded before the transition starts, because Nomal finishes inside StartShowPanel and
    // Forget then has to take the entry out again.
    closing_.push_back(panel);
    eraseValue(panelsDethList, panel);
    StartShowPanel(*panel, panel->showStyle(), false);
}

void PanelMgr::DestroyPanel(PanelName type) {
    // A panel whose cache() is true is left alone, but queued requests are still retried below.
    if (PanelBase* panel = Find(type); panel && !panel->cache()) {
        panel->OnHideDone();
        engine::Node& n = panel->node();
        // Taken out of the lists before the node goes, so ShowCached no longer counts it as open.
        Forget(*panel);
        n.destroy();
    }
    ShowCached();
}

void PanelMgr::ShowCached() {
    if (!cache || cachePanel.empty()) return;
    // Moved out because ShowPanel can append to cachePanel during the loop. With [A, B] waiting
    // and nothing open, A opens and B goes back into the queue.
    std::vector<CacheClass> queued = std::move(cachePanel);
    cachePanel.clear();
    for (const CacheClass& c : queued) ShowPanel(c.panelName, c.objectValue);
}

void PanelMgr::Forget(PanelBase& panel) {
    // Matched by pointer rather than by key, since type() can be changed after the panel was
    // listed.
    for (auto it = panels.begin(); it != panels.end();) {
        if (it->second == &panel)
            it = panels.erase(it);
        else
            ++it;
    }
    eraseValue(panelsDethList, &panel);
    eraseValue(closing_, &panel);
    if (current == &panel) current = nullptr;
}

void PanelMgr::StartShowPanel(PanelBase& panel, PanelShowStyle style, bool isOpen) {
    engine::Node& pn = panel.node();
    if (isOpen) pn.setActive(true);
    PanelBase* self = &panel;
    // self is a raw pointer; alive goes null with the node, so the callbacks test it before
    // touching self.
    engine::NodeRef alive = &pn;
    TweenCompleteHandle finish;
    if (isOpen) {
        finish = [self, alive] {
            if (alive) self->OnShowed();
        };
    } else {
        finish = [self, alive] {
            PanelMgr* mgr = PanelMgr::Existing();
            // If another panel is registered under this type by then, the comparison keeps it from
            // being destroyed in place of this one.
            if (alive && mgr && mgr->Find(self->type()) == self) mgr->DestroyPanel(self->type());
        };
    }
    engine::Node* skin = pn.find(PanelNameText(panel.type()));
    if (!skin) skin = panel.skin();
    engine::Engine* e = pn.engine();
    // Without a transition the end runs inside this call: ShowPanel returns after OnShowed,
    // HidePanel after DestroyPanel.
    if (style == PanelShowStyle::Nomal || !skin || !e) {
        finish();
        return;
    }
    // As the tween components' own PlayForward/PlayReverse would, once for all tweens here.
    e->tweens().completeAll();
    // Completing the running tweens can fire their callbacks, and one of those may destroy this
    // very panel.
    if (!alive) return;

    const float d = panel.openDuration();
    if (!isOpen) {
        // Backwards from where they are; only the carrier of the end has a callback.
        auto back = [](UITweener* t, TweenCompleteHandle fin) {
            if (!t) return;
            // Replaces the callback left from opening, so that OnShowed does not run at the end of
            // the close. The duration stays as it was set when opening.
            t->onFinished = std::move(fin);
            t->Play(false);
        };
        switch (style) {
            case PanelShowStyle::CenterScaleBigNomal: back(skin->getComponent<TweenScale>(), finish); break;
            case PanelShowStyle::UpToSlide:
            case PanelShowStyle::DownToSlide: back(skin->getComponent<TweenPosition>(), finish); break;
            case PanelShowStyle::LeftToSlide:
            case PanelShowStyle::RightToSlide:
                back(skin->getComponent<TweenAlpha>(), {});
                back(skin->getComponent<TweenPosition>(), finish);
                break;
            case PanelShowStyle::SomeplaceToSlide:
                back(skin->getComponent<TweenScale>(), {});
                back(skin->getComponent<TweenPosition>(), finish);
                break;
            case PanelShowStyle::Nomal: break;
        }
        // A panel opened in another style has none of these tweens: it goes at once.
        bool carrier = style == PanelShowStyle::CenterScaleBigNomal ? skin->getComponent<TweenScale>() != nullptr
                                                                   : skin->getComponent<TweenPosition>() != nullptr;
        if (!carrier) finish();
        return;
    }

    // Returns the tween prepared but not started; the caller plays it. finish rides on the
    // position tween here, so styles that combine it with a fade or a scale give those an empty
    // callback and the end is reported once.
    auto move = [&](engine::Vec3 from, engine::Ease ease) {
        auto& t = skin->getOrAddComponent<TweenPosition>();
        t.Reset();
        t.from = from;
        t.to = {0, 0, 0};
        prepare(t, d, ease, finish);
        return &t;
    };
    auto fadeIn = [&] {
        skin->getOrAddComponent<engine::ui::CanvasGroup>();
        auto& t = skin->getOrAddComponent<TweenAlpha>();
        t.Reset();
        t.from = 0;
        t.to = 1;
        prepare(t, d, engine::Ease::Linear, {});
        t.Play(true);
    };
    auto scaleUp = [&](TweenCompleteHandle fin) {
        auto& t = skin->getOrAddComponent<TweenScale>();
        t.Reset();
        t.from = {0, 0, 0};
        t.to = {1, 1, 1};
        prepare(t, d, engine::Ease::Linear, std::move(fin));
        t.Play(true);
    };
    switch (style) {
        case PanelShowStyle::CenterScaleBigNomal: scaleUp(finish); break;
        case PanelShowStyle::UpToSlide: move({0, 2000, 0}, engine::Ease::InOutSine)->Play(true); break;
        case PanelShowStyle::DownToSlide: move({0, -2000, 0}, engine::Ease::InOutSine)->Play(true); break;
        case PanelShowStyle::LeftToSlide:
            fadeIn();
            move({-1000, 0, 0}, engine::Ease::InOutSine)->Play(true);
            break;
        case PanelShowStyle::RightToSlide:
            fadeIn();
            move({1000, 0, 0}, engine::Ease::InOutSine)->Play(true);
            break;
        case PanelShowStyle::SomeplaceToSlide: {
            const engine::Rect r = engine::ui::RectTransform::rectOf(*skin);
            const engine::Vec2 size{r.w, r.h};
            engine::Random& rng = panel.engine()->random();
            // The start lies between 0 and the skin's size on both axes, for example (450, 100)
            // for a 600 x 400 skin. A size of zero gives 0 without asking for an empty range.
            const float x = size.x > 0 ? rng.range(0.f, size.x) : 0, y = size.y > 0 ? rng.range(0.f, size.y) : 0;
            scaleUp({});
            move({x, y, 0}, engine::Ease::Linear)->Play(true);
            break;
        }
        case PanelShowStyle::Nomal: break;
    }
}
