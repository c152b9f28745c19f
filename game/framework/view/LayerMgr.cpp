/*
 * Keeps one canvas node per LayerType under the "Canvas" object and moves nodes into them.
 * mLayerDic and mParent hold node references that can go null when a scene is dropped, so SetLayer
 * first counts the live entries and calls LayerInit to fill the gaps. LayerInit finds the parent
 * canvas, then takes over a child that has the layer's name and a canvas, or has CreateLayerObject
 * build one.
 */
#include "game/framework/view/LayerMgr.h"

#include "engine/loop/Engine.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PanelBase.h"

namespace {
constexpr int kUiLayer = 5;
}

int LayerMgr::LiveLayers() const {
    int n = 0;
    // An entry whose node is gone stays in the map but counts 0, which is what makes SetLayer call
    // LayerInit again.
    for (const auto& [type, layer] : mLayerDic) n += layer ? 1 : 0;
    return n;
}

engine::Node* LayerMgr::Layer(LayerType type) const {
    auto it = mLayerDic.find(type);
    return it == mLayerDic.end() ? nullptr : it->second.get();
}

void LayerMgr::LayerInit() {
    engine::Engine* e = engine();
    if (!mParent && e) mParent = e->findObject("Canvas");
    if (!mParent) {
        DebugUtil::LogError("Tip", "场景中不存在Canvas ,请创建！");
        return;
    }
    for (LayerType type : kLayerTypes) {
        if (Layer(type)) continue;
        const std::string name(LayerTypeText(type));
        // A layer made by an earlier manager under the same canvas is taken over.
        engine::Node* existing = mParent->find(name);
        if (existing && existing->getComponent<engine::ui::Canvas>())
            mLayerDic[type] = existing;
        else
            mLayerDic[type] = CreateLayerObject(name, type);
    }
}

engine::Node* LayerMgr::CreateLayerObject(const std::string& name, LayerType type) {
    engine::Node* parent = mParent.get();
    if (!parent) return nullptr;
    engine::Node& layer = parent->createChild(name);
    layer.setLayer(kUiLayer);
    layer.addComponent<engine::ui::RectTransform>().stretchToParent();
    auto& canvas = layer.addComponent<engine::ui::Canvas>();
    canvas.setOverrideSorting(true);
    canvas.setSortingOrder(static_cast<int>(type));
    layer.setLocalPosition({0, 0, 0});
    layer.setLocalEulerAngles({0, 0, 0});
    layer.setLocalScale({1, 1, 1});
    return &layer;
}

void LayerMgr::SetLayer(engine::Node& current, LayerType type) {
    if (LiveLayers() < int(kLayerTypes.size())) LayerInit();
    engine::Node* layer = Layer(type);
    if (layer && current.parent() != layer) current.setParent(*layer);
    // The value is added, not assigned, so canvases inside the node keep their relative order:
    // orders 0 and 3 become 200 and 203 on Panel.
    const int add = static_cast<int>(type);
    for (engine::ui::Canvas* canvas : current.getComponentsInChildren<engine::ui::Canvas>()) {
        canvas->setSortingOrder(canvas->sortingOrder() + add);
        if (auto* renderer = canvas->node().getComponent<engine::WorldRenderer>())
            renderer->setSortingOrder(canvas->sortingOrder());
    }
}

void LayerMgr::SetPanelsLayer(const std::vector<PanelBase*>& pbList) {
    // Each panel in turn becomes the last sibling, so the last entry of pbList ends up behind the
    // others in sibling order. Null entries are skipped.
    for (PanelBase* panel : pbList) {
        if (!panel) continue;
        panel->node().setAsLastSibling();
        if (engine::Node* s = panel->skin(); s && s->parent() == &panel->node()) s->setAsLastSibling();
    }
}
