/*
 * Builds a view from its skin and connects the skin's controls to the view's virtual handlers.
 * Init runs the hooks in a fixed order: settings and canvas, skin path, skin, then binding, which
 * needs the skin already attached to find its buttons. A skin that cannot be loaded or lacks
 * required nodes is not attached, and the view carries on without one.
 */
#include "game/framework/view/ViewBase.h"

#include <typeinfo>

#include "engine/loop/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/widgets/ButtonEx.h"

namespace {
constexpr std::string_view kViewCloneSuffix = "(Clone)";

void dropCloneSuffix(engine::Node& n) {
    // Works on a copy and removes the first match only: "Panel_Win(Clone)" becomes "Panel_Win".
    std::string name = n.name();
    if (auto at = name.find(kViewCloneSuffix); at != std::string::npos) {
        name.erase(at, kViewCloneSuffix.size());
        n.setName(std::move(name));
    }
}
}  // namespace

// Settings only: a copy has no skin and has not been initialised.
ViewBase::ViewBase(const ViewBase& o) : EventHandler(o), mainSkinPath(o.mainSkinPath) {}

engine::ui::RectTransform* ViewBase::M_Canvas() const {
    engine::Node* c = m_Canvas.get();
    return c ? c->getComponent<engine::ui::RectTransform>() : nullptr;
}

engine::Vec2 ViewBase::CanvasSize() const {
    if (engine::ui::RectTransform* rt = M_Canvas()) return rt->size();
    engine::Engine* e = engine::Engine::current();
    // 1080 by 1920 is the last resort, used when there is neither a canvas nor a running engine.
    return e ? engine::Vec2{float(e->config().designWidth), float(e->config().designHeight)} : engine::Vec2{1080, 1920};
}

void ViewBase::OnClick(engine::Node&) { AudioController::Ins().PlayEffect("click"); }

void ViewBase::OnInitFront() {
    transList.clear();
    // Without an engine m_Canvas keeps its former value.
    if (engine::Engine* e = engine::Engine::current()) m_Canvas = e->findObject("Canvas");
}

void ViewBase::OnInitSkin() {
    std::unique_ptr<engine::Node> loaded;
    if (mainSkinPath.empty()) {
        loaded = std::make_unique<engine::Node>("Skin");
    } else {
        loaded = LoadSrc(mainSkinPath);
        if (!loaded) {
            DebugUtil::LogError("ViewBase", node().name() + ": no skin \"" + mainSkinPath + "\"");
            return;
        }
    }
    // Checked while the skin is still detached: on failure the unique_ptr frees the whole tree and
    // _skin is never set.
    if (!HasNodes(loaded.get(), node().name() + ": skin \"" + mainSkinPath + "\"", RequiredNodes())) return;
    dropCloneSuffix(*loaded);
    engine::Node& skinNode = node().addChild(std::move(loaded));
    skinNode.setLocalEulerAngles({0, 0, 0});
    skinNode.setLocalScale({1, 1, 1});
    _skin = &skinNode;
    // Runs after the skin is attached, because the member lookup is given the view's node, not the
    // skin.
    OnDynamicLoad();
}

void ViewBase::OnDynamicLoad() {
    DynamicLoad members(node());
    DynamicMembers(members);
}

void ViewBase::Init() {
    if (!isInit) {
        OnInitFront();
        OnInitSkinFront();
        // May fail without stopping Init: binding still walks the view's own node, and isInit
        // becomes true, so a later Init() does not try the skin again.
        OnInitSkin();
        BindControls();
    }
    isInit = true;
}

std::unique_ptr<engine::Node> ViewBase::LoadSrc(const std::string& path) {
    std::shared_ptr<engine::Prefab> prefab = ResourceMgr::GetInstance().Load<engine::Prefab>(path, false);
    if (!prefab) return nullptr;
    // The instance is a tree of its own, owned by the caller.
    return prefab->instantiate();
}

bool ViewBase::HasNodes(const engine::Node* root, std::string_view what, const std::vector<std::string_view>& names) {
    std::string missing;
    for (std::string_view name : names) {
        const engine::Node* n = root ? root->findInChildren(name) : nullptr;
        // A "Btn_" node without a RectTransform counts as missing even though it exists. For the
        // names Btn_Close and Title, where only Btn_Close lacks its rectangle, the error lists
        // just Btn_Close.
        const bool usable = n && (!name.starts_with("Btn_") || n->getComponent<engine::ui::RectTransform>());
        if (usable) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (missing.empty()) return true;
    DebugUtil::LogError("ViewBase", std::string(what) + " lacks " + missing + "; treated as missing");
    return false;
}

void ViewBase::BindControls() {
    // Snapshot first: binding adds components, never nodes, but a handler set-up must not see a
    // half-walked tree if a subclass ever changes that.
    std::vector<engine::Node*> nodes;
    node().visit([&nodes](engine::Node& n) { nodes.push_back(&n); });
    for (engine::Node* n : nodes) {
        if (n->name().starts_with("Btn_")) BindControl(*n);
        // Added for every node, control or not, in the order of the walk.
        transList.emplace_back(n);
    }
}

void ViewBase::BindControl(engine::Node& control) {
    // Only the plain button counts: an extended button is a button too, but it is driven
    // through its own callables below.
    for (const auto& c : control.components()) {
        // typeid matches the exact class, where a cast would also accept ButtonEx. Components
        // already marked destroyed are passed over.
        if (c->destroyed() || typeid(*c) != typeid(engine::ui::Button)) continue;
        // Held as a NodeRef and checked at click time, since the node may be gone by then.
        engine::NodeRef target = &control;
        static_cast<engine::ui::Button&>(*c).onClick.add([this, target] {
            if (engine::Node* n = target.get()) OnClick(*n);
        });
        // One listener per control: without this return the node would get a ButtonEx as well, and
        // a click could reach OnClick twice.
        return;
    }
    ButtonEx& b = control.getOrAddComponent<ButtonEx>();
    // These assignments replace callables set earlier on a ButtonEx from the skin. Each lambda
    // calls a virtual method through this, so a subclass's override runs.
    b.onLeftClick = [this](engine::Node& n) { OnClick(n); };
    b.onRightClick = [this](engine::Node& n) { onRightClick(n); };
    b.onDoubleClick = [this](engine::Node& n) { onDoubleClick(n); };
    b.onMiddleClick = [this](engine::Node& n) { onMiddleClick(n); };
    b.onEnter = [this](engine::Node& n) { OnEnter(n); };
    b.onExit = [this](engine::Node& n) { onExit(n); };
    b.onUp = [this](engine::Node& n) { OnUp(n); };
    b.onDown = [this](engine::Node& n) { OnDown(n); };
    b.onDrag = [this](engine::Node& n) { onDrag(n); };
    b.onBeginDrag = [this](engine::Node& n) { onBeginDrag(n); };
    b.onEndDrag = [this](engine::Node& n) { onEndDrag(n); };
}
