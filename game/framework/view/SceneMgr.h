#pragma once
// SceneMgr: switches the full-screen views (scenes), one shown at a time, with a history.
//
//   SwitchingScene(type, args)  to the current type: the warning line
//                               "试图切换场景至当前场景：>>>>" + name, nothing else. Otherwise
//                               the history is cleared when type is the main scene, (type, args)
//                               appended, the current scene hidden, the new one shown and
//                               OnSwitchingSceneHandler(type) called
//   SwitchingToPrevScene()      with fewer than two entries the warning line
//                               "Tip>>>>切换至上一个场景时，没有上一个场景记录！请检查逻辑!";
//                               else drops the last two entries and switches to the earlier one
//   ShowScene(type, args)       a kept scene is shown again (OnShowing, OnResetArgs, active,
//                               OnShowed); else a node named after the type with the class
//                               registered under it (ViewRegistry) is made: OnInit(args),
//                               OnShowing, on the Scene layer, transform identity, OnShowed.
//                               None (or a name without a class, logged) leaves no scene current
//   HideCurrentScene()          OnHiding (deactivates), OnHided; destroyed unless its cache is set
//   Destroy()                   drops the handler, the history and the kept scenes
//
// Single instance (Instance()); Singletons::resetAll() drops it.

#include <functional>
#include <map>
#include <vector>

#include "game/framework/msg/ParamList.h"
#include "game/framework/util/Singleton.h"
#include "game/framework/view/SceneName.h"

class SceneBase;

class SceneMgr : public Singleton<SceneMgr> {
public:
    static constexpr SceneName mainSceneType = SceneName::Scene_Main;

    struct SwitchRecorder {
        SceneName sceneType = SceneName::None;
        ParamList sceneArgs;
    };

    std::function<void(SceneName)> OnSwitchingSceneHandler;
    std::map<SceneName, SceneBase*> scenes;
    SceneBase* current = nullptr;
    std::vector<SwitchRecorder> switchRecoders;

    void SwitchingScene(SceneName sceneType, const ParamList& sceneArgs = {});
    void SwitchingToPrevScene();
    void ShowScene(SceneName sceneType, const ParamList& sceneArgs = {});
    void HideCurrentScene();
    void Destroy();

    static SceneMgr* Existing() { return instance.get(); }
    // A scene going away takes itself off every list.
    void Forget(SceneBase& scene);

private:
    friend class Singleton<SceneMgr>;
    SceneMgr() = default;
};
