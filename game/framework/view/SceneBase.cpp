/*
 * Takes a dying scene off SceneMgr's lists and fits its skin to the canvas.
 */
#include "game/framework/view/SceneBase.h"

#include "engine/ui/RectTransform.h"
#include "game/framework/view/SceneMgr.h"

SceneBase::~SceneBase() {
    if (SceneMgr* mgr = SceneMgr::Existing()) mgr->Forget(*this);
}

void SceneBase::onDestroy() {
    if (SceneMgr* mgr = SceneMgr::Existing()) mgr->Forget(*this);
}

void SceneBase::OnInit(const ParamList& sceneArgs) {
    // Stored before Init() so that the set-up hooks can already read them.
    _sceneArgs = sceneArgs;
    Init();
}

void SceneBase::OnHiding() { node().setActive(false); }

void SceneBase::OnInitSkin() {
    ViewBase::OnInitSkin();
    // skin() is null when the load failed.
    if (engine::Node* s = skin()) s->getOrAddComponent<engine::ui::RectTransform>().setSizeDelta(CanvasSize());
}
