#pragma once
// SceneBase: a full-screen view, one shown at a time, switched by SceneMgr. Its skin is sized
// to the canvas. OnHiding deactivates the scene's object; the other steps are the scene's own.

#include "game/framework/msg/ParamList.h"
#include "game/framework/view/SceneName.h"
#include "game/framework/view/ViewBase.h"

class SceneBase : public ViewBase {
public:
    SceneBase() = default;
    SceneBase(const SceneBase& o) : ViewBase(o), cache(o.cache), _type(o._type) {}
    ~SceneBase() override;
    std::string_view typeName() const override { return "SceneBase"; }

    bool cache = false;  // keep the scene alive while it is hidden

    SceneName type() const { return _type; }
    void type(SceneName v) { _type = v; }
    const ParamList& sceneArgs() const { return _sceneArgs; }

    virtual void OnResetArgs(const ParamList& sceneArgs) { _sceneArgs = sceneArgs; }
    virtual void OnInit(const ParamList& sceneArgs);
    virtual void OnShowing() {}
    virtual void OnShowed() {}
    virtual void OnHiding();
    virtual void OnHided() {}
    void OnInitSkin() override;

protected:
    void onDestroy() override;

    SceneName _type = SceneName::None;
    ParamList _sceneArgs;
};
