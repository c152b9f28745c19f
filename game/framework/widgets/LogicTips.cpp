/*
 * Creates floating tips and tracks the ones still showing. AddTips loads the prefab, puts a copy
 * under the node TipsParent picks, works out its start from the last tip, shifts its move tween to
 * match and hands the text to the copy's TipsView. When that view is destroyed it calls TipEnded,
 * which drops the text from the queue and clears LastTips if it still refers to that tip.
 */
#include "game/framework/widgets/LogicTips.h"

#include <algorithm>

#include "engine/loop/Engine.h"
#include "engine/res/Prefab.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/widgets/TipsView.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/WidgetReaders.h"

namespace {

// A pending destroy request on any ancestor counts too, since the node would go with it. Null
// gives true, so the caller checks for null first.
bool alive(const engine::Node* n) {
    for (; n; n = n->parent())
        if (n->destroyRequested()) return false;
    return true;
}

}  // namespace

void LogicTips::AddTips(const std::string& content) {
    engine::Engine* e = engine();
    if (!e) return;
    WidgetReaders::EnsureRegistered(e->resources());
    auto prefab = ResourceMgr::GetInstance().Load<engine::Prefab>(TipsPath, true);
    if (!prefab) {
        DebugUtil::LogError("LogicTips", "no tip resource \"" + std::string(TipsPath) + "\"; not shown: " + content);
        return;
    }

    engine::Node* last = LastTips.get();
    if (last && !alive(last)) last = nullptr;

    engine::Node& tip = TipsParent().addChild(prefab->instantiate());
    if (placeOnLayer) placeOnLayer(tip);

    // With a bar 50 high and the last tip at y = 370, the 20 risen is less than 50, so the new tip
    // starts at 370 - 1.2 * 50 = 310. From y = 400 on, the start line is free again.
    engine::Vec3 position = StartPosition;
    if (last) {
        const engine::Node* bar = last->find("TipsSprite");
        const float height = bar ? engine::ui::RectTransform::rectOf(*bar).h : 0.f;
        // Not yet clear of the start line: a tip placed there would cover it.
        if (height > last->localPosition().y - StartPosition.y)
            position = last->localPosition() - engine::Vec3{0, StackSpacing * height, 0};
    }
    // Set after placeOnLayer, so the values are relative to the tip's final parent.
    tip.setLocalPosition(position);
    tip.setLocalScale({1, 1, 1});
    tip.setLocalEulerAngles({});
    if (auto* move = tip.getComponent<TweenPosition>()) {
        // Keeps the prefab's travel and moves only its ends: 0 to 200 becomes 310 to 510 for a
        // start at 310. This must come before StartTips, which plays the tween.
        const engine::Vec3 rise = move->to - move->from;
        move->from = position;
        move->to = position + rise;
    }
    LastTips = &tip;
    mTipsQueue.push_back(content);

    if (auto* view = tip.getComponent<TipsView>()) {
        view->StartTips(content);
    } else {
        DebugUtil::LogError("LogicTips", "no TipsView on \"" + std::string(TipsPath) + "\"; the tip stays put");
    }
}

void LogicTips::TipEnded(engine::Node& tip, const std::string& content) {
    // Erases one match only, so a second tip with the same text keeps its entry.
    if (auto it = std::find(mTipsQueue.begin(), mTipsQueue.end(), content); it != mTipsQueue.end())
        mTipsQueue.erase(it);
    if (LastTips.get() == &tip) LastTips = {};
}

engine::Node& LogicTips::TipsParent() {
    if (placeOnLayer) return node();  // the hook moves the tip where it belongs
    if (engine::Node* canvas = engine()->findObject("Canvas")) return *canvas;
    if (engine::Node* own = ownLayer_.get()) return *own;
    engine::Node& layer = node().createChild("Tips");
    layer.setLayer(5);
    layer.addComponent<engine::ui::RectTransform>();
    layer.addComponent<engine::ui::Canvas>().setSortingOrder(TipsSortingOrder);
    ownLayer_ = &layer;
    return layer;
}
