/*
 * Switches between full-screen scenes and keeps the history that makes going back possible.
 * SwitchingScene records the request, hides the current scene and shows the next; going back trims
 * the history and takes the same path. The scenes map holds raw pointers, so a scene must pass
 * through Forget before it goes away.
 */
#include "game/framework/view/SceneMgr.h"

#include <string>

#include "engine/loop/Engine.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/LayerMgr.h"
#include "game/framework/view/SceneBase.h"
#include "game/framework/view/ViewRegistry.h"

void SceneMgr::SwitchingScene(SceneName sceneType, const ParamList& sceneArgs) {
    if (current && current->type() == sceneType) {
        DebugUtil::LogWarn("试图切换场景至当前场景：", SceneNameText(sceneType));
        return;
    }
    if (sceneType == mainSceneType) switchRecoders.clear();
    // Recorded before the scene is shown, so the entry stays even when ShowScene finds no class.
    switchRecoders.push_back({sceneType, sceneArgs});
    HideCurrentScene();
    ShowScene(sceneType, sceneArgs);
    if (OnSwitchingSceneHandler) OnSwitchingSceneHandler(sceneType);
}

void SceneMgr::SwitchingToPrevScene() {
    if (switchRecoders.size() < 2) {
        DebugUtil::LogWarn("Tip", "切换至上一个场景时，没有上一个场景记录！请检查逻辑!");
        return;
    }
    // Copied, not referenced: the resize below destroys this entry. With Main, Map, Loading
    // recorded, prev is Map, the history shrinks to Main, and SwitchingScene appends Map again,
    // giving Main, Map.
    SwitchRecorder prev = switchRecoders[switchRecoders.size() - 2];
    switchRecoders.resize(switchRecoders.size() - 2);
    SwitchingScene(prev.sceneType, prev.sceneArgs);
}

void SceneMgr::HideCurrentScene() {
    SceneBase* scene = current;
    if (!scene) return;
    scene->OnHiding();
    scene->OnHided();
    if (scene->cache) return;
    engine::Node& n = scene->node();
    // Forgotten before the node is destroyed, so the ShowScene that follows cannot find the old
    // scene and show it again.
    Forget(*scene);
    n.destroy();
}

void SceneMgr::ShowScene(SceneName sceneType, const ParamList& sceneArgs) {
    if (auto it = scenes.find(sceneType); it != scenes.end()) {
        SceneBase* scene = it->second;
        current = scene;
        scene->OnShowing();
        scene->OnResetArgs(sceneArgs);
        scene->node().setActive(true);
        scene->OnShowed();
        return;
    }
    // Cleared first, so both early returns below leave no scene current.
    current = nullptr;
    if (sceneType == SceneName::None) return;
    engine::Engine* e = engine::Engine::current();
    std::unique_ptr<SceneBase> made = ViewRegistry::MakeScene(sceneType);
    if (!made || !e) {
        DebugUtil::LogError("SceneMgr", "no scene class for " + std::string(SceneNameText(sceneType)));
        return;
    }
    engine::Node& n = e->createNode(std::string(SceneNameText(sceneType)));
    n.setLayer(5);
    n.addComponent<engine::ui::RectTransform>().stretchToParent();
    auto& scene = static_cast<SceneBase&>(n.addComponent(std::move(made)));
    scene.type(sceneType);  // the scene's own OnInitFront may say otherwise
    current = &scene;
    scene.OnInit(sceneArgs);
    // Entered under the type the scene holds after OnInit, which may differ from sceneType.
    scenes[scene.type()] = &scene;
    scene.OnShowing();
    LayerMgr::GetInstance().SetLayer(n, LayerType::Scene);
    n.setLocalPosition({0, 0, 0});
    n.setLocalEulerAngles({0, 0, 0});
    n.setLocalScale({1, 1, 1});
    scene.OnShowed();
}

void SceneMgr::Destroy() {
    OnSwitchingSceneHandler = nullptr;
    switchRecoders.clear();
    scenes.clear();
}

void SceneMgr::Forget(SceneBase& scene) {
    // Searches by pointer, not by key, because a scene's type can change after it was entered. A
    // second call for the same scene finds nothing and does no harm, which matters as both
    // onDestroy and the destructor call it.
    for (auto it = scenes.begin(); it != scenes.end();) {
        if (it->second == &scene)
            it = scenes.erase(it);
        else
            ++it;
    }
    if (current == &scene) current = nullptr;
}
