#pragma once
// LayerMgr: the four sorting layers under the "Canvas" object, so that scenes, panels, tips and
// notices stack in a fixed order. Each layer is a child of the canvas named after its
// LayerType ("Scene", "Panel", "Tips", "Notice") with its own overriding canvas at the layer's
// sorting order, filling the canvas. (The engine's event system raycasts every canvas, so a
// layer needs no raycaster component of its own.)
//
//   LayerInit()          makes the missing layers; without a "Canvas" it writes the error line
//                        "Tip>>>>场景中不存在Canvas ,请创建！" and makes none
//   SetLayer(node, type) puts the node under the layer (making the layers first when some are
//                        missing) and adds the layer's value to the sorting order of every canvas
//                        inside the node (inactive ones included), giving a world renderer on the
//                        same node that order too; calling it again adds the value again
//   SetPanelsLayer(list) restacks panels: each panel's node becomes the last child of its
//                        parent and then its skin the last child of the panel, in list order
//
// One instance on the persistent node "_LayerMgr", made by the first GetInstance(). Layers are
// found again when the scene that held them is gone.

#include <map>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/framework/util/SingletonObject.h"
#include "game/framework/view/LayerType.h"

class PanelBase;

class LayerMgr : public SingletonObject<LayerMgr> {
public:
    static constexpr const char* ClassName = "_LayerMgr";
    static LayerMgr& GetInstance() { return Ins(); }

    std::map<LayerType, engine::NodeRef> mLayerDic;
    engine::NodeRef mParent;

    void LayerInit();
    // A new layer object under the canvas (null without a canvas).
    engine::Node* CreateLayerObject(const std::string& name, LayerType type);
    void SetLayer(engine::Node& current, LayerType type);
    void SetPanelsLayer(const std::vector<PanelBase*>& pbList);

    // The layer object; null when it is not there (no canvas).
    engine::Node* Layer(LayerType type) const;

private:
    int LiveLayers() const;
};
