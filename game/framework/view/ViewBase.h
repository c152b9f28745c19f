#pragma once
// ViewBase: a screen part that loads its visual tree (its skin) from a resource path, routes
// every control named "Btn_..." to its click handler by name, and fills named members.
//
// Init() runs once (later calls only set isInit):
//   1. OnInitFront      base: forget transList, find the "Canvas" object; subclasses then set
//                       their own settings
//   2. OnInitSkinFront  subclasses set mainSkinPath
//   3. OnInitSkin       the skin from mainSkinPath (an empty "Skin" node when the path is empty)
//                       without "(Clone)" in its name, under the view's node, rotation zero and
//                       scale 1; then OnDynamicLoad. A skin that is not there is logged with the
//                       view's name and leaves skin() null. So does a skin without one of
//                       the view's RequiredNodes(): it is logged with the missing names and
//                       dropped, so the caller's fallback for a missing view runs.
//   4. binding          every node of the view (itself and inactive nodes included, depth-first)
//                       goes into transList; a "Btn_" node with a plain engine button (exactly
//                       that type) gets a click listener calling OnClick; any other "Btn_" node
//                       gets (or keeps) a ButtonEx whose callables reach the pointer handlers.
// The base OnClick plays the "click" effect; a view that overrides it plays it only by calling
// the base. The other pointer handlers do nothing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "game/framework/msg/EventHandler.h"

namespace engine::ui {
class RectTransform;
}
class DynamicLoad;

class ViewBase : public EventHandler {
public:
    ViewBase() = default;
    ViewBase(const ViewBase& o);
    std::string_view typeName() const override { return "ViewBase"; }

    std::vector<engine::NodeRef> transList;
    std::string mainSkinPath;
    bool isInit = false;

    engine::Node* skin() const { return _skin.get(); }
    engine::Node* skinTrs() const { return _skin.get(); }
    engine::Node* canvasObject() const { return m_Canvas.get(); }
    // The canvas's rectangle; null when the scene has no "Canvas".
    engine::ui::RectTransform* M_Canvas() const;
    // The canvas's size, or the design size when there is no canvas.
    engine::Vec2 CanvasSize() const;

    virtual void OnClick(engine::Node& target);
    virtual void OnDown(engine::Node&) {}
    virtual void OnEnter(engine::Node&) {}
    virtual void onExit(engine::Node&) {}
    virtual void OnUp(engine::Node&) {}
    virtual void onDrag(engine::Node&) {}
    virtual void onBeginDrag(engine::Node&) {}
    virtual void onEndDrag(engine::Node&) {}
    virtual void onRightClick(engine::Node&) {}
    virtual void onMiddleClick(engine::Node&) {}
    virtual void onDoubleClick(engine::Node&) {}
    virtual void OnInitSkinFront() {}
    virtual void OnInitSkin();
    virtual void OnInitFront();
    virtual void OnDynamicLoad();
    virtual void Init();

    void SetMainSkinPath(std::string path) { mainSkinPath = std::move(path); }
    // A fresh copy of the resource at path (the asset is not kept in the game's cache); null
    // when there is none (ResourceMgr logs the miss).
    std::unique_ptr<engine::Node> LoadSrc(const std::string& path);

    // Whether root holds a node of every name (a "Btn_" one with a rectangle to press it by).
    // The missing names are logged, after `what`, as one error line; a null root misses all.
    static bool HasNodes(const engine::Node* root, std::string_view what, const std::vector<std::string_view>& names);

protected:
    // The view's named members (see DynamicLoad.h).
    virtual void DynamicMembers(DynamicLoad&) {}
    // The nodes below the skin that the view's code cannot do without (a way out, first of all).
    virtual std::vector<std::string_view> RequiredNodes() const { return {}; }

    engine::NodeRef _skin;
    engine::NodeRef m_Canvas;

private:
    void BindControls();
    void BindControl(engine::Node& control);
};
