/*
 * Plays the order side with a sign that shows shop, level, moves left and goods delivered. Init
 * resets the counts from the current level's configuration; GetSynthesis and UpdateStep change
 * them and redraw the label through Refresh. Delivered objects fly to the sign and then go back to
 * the effect pool.
 */
#include "game/core/board/BoardToolOrderSide.h"

#include "engine/loop/Engine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/EffectPool.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/services/DotManager.h"

namespace {
const LevelConfig& currentLevel() {
    const GameModel& m = GameMng::Instance().gModel;
    return ShopConfig::GetOrFallback(m.shopId).LevelAt(m.Level);
}
}  // namespace

void BoardToolOrderSide::awake() { BuildSign(); }

void BoardToolOrderSide::BuildSign() {
    // Both awake and Init call this, so the guard keeps a second sign from being built.
    if (sign) return;
    engine::Node& s = node().createChild("sign");
    s.setLocalPosition({0, 5.6f, 0});
    auto& panel = s.addComponent<engine::SpriteRenderer>();
    if (auto sp = BoardArt::StandIn("panel")) {
        panel.setSprite(*sp);
        float w = sp->width() / sp->pixelsPerUnit, h = sp->height() / sp->pixelsPerUnit;
        // Stretches the panel to 8.6 by 3.0 units whatever the picture's size: a width of 2 units
        // gives a scale of 4.3. An empty picture would divide by zero.
        if (w > 0 && h > 0) s.setLocalScale({8.6f / w, 3.0f / h, 1});
    }
    panel.setColor(engine::Color::rgba8(255, 214, 150));
    panel.setSortingOrder(-2);
    // The text lives on its own canvas so the panel's scale does not stretch it.
    engine::Node& canvasNode = node().createChild("signText");
    canvasNode.setLocalPosition({0, 5.6f, 0});
    canvasNode.setLocalScale({0.01f, 0.01f, 1});
    auto& canvas = canvasNode.addComponent<engine::ui::Canvas>();
    canvas.setRenderMode(engine::ui::RenderMode::WorldSpace);
    // At scale 0.01 this is 8.2 by 2.8 units, just inside the panel.
    canvasNode.getOrAddComponent<engine::ui::RectTransform>().setSizeDelta({820, 280});
    engine::Node& t = canvasNode.createChild("label");
    auto& rt = t.addComponent<engine::ui::RectTransform>();
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({0, 0});
    auto& text = t.addComponent<engine::ui::Text>();
    text.setFontSize(64);
    text.setColor(engine::Color::rgba8(110, 60, 20));
    text.setAlignment(engine::ui::TextAnchor::MiddleCenter);
    text.setFontStyle(engine::ui::FontStyle::Bold);
    text.setRaycastTarget(false);
    label_ = &text;
    labelNode_ = &t;
    sign = &s;
}

void BoardToolOrderSide::Refresh() {
    if (!labelNode_ || !label_) return;
    const GameModel& m = GameMng::Instance().gModel;
    const ShopConfig& shop = ShopConfig::GetOrFallback(m.shopId);
    label_->setText(shop.name + "  第" + std::to_string(m.Level) + "关\n剩余步数 " + std::to_string(movesLeft) +
                    "   已送出 " + std::to_string(delivered));
}

void BoardToolOrderSide::Init() {
    BuildSign();
    movesLeft = currentLevel().stepNum;
    delivered = 0;
    movesUsed = 0;
    Refresh();
}

void BoardToolOrderSide::GetSynthesis(int commodity, int number, engine::Node* mapobj) {
    (void)commodity;
    // The event goes out only while the guide is unfinished; setting the flag keeps later
    // deliveries from sending it again.
    if (!DataManager::IsGuideComplete()) {
        DotManager::Instance().sendEvent("first_task_finish", DottingType::None);
        DataManager::IsGuideComplete(true);
    }
    delivered += number;
    Refresh();
    if (!mapobj) return;
    engine::Engine* e = engine();
    engine::Node* target = sign.get();
    // No flight is possible here, so the object returns to the pool at once.
    if (!e || !target) {
        EffectPool::Ins().RecoverEffect(*mapobj);
        return;
    }
    engine::Vec3 to = target->position();
    // The callback keeps a NodeRef because the object may be gone before the flight ends; recovery
    // is then skipped.
    engine::NodeRef fx = mapobj;
    e->tweens().move(*mapobj, {to.x, to.y, mapobj->position().z}, kFlightTime).setEase(engine::Ease::InQuad).onComplete([fx] {
        if (engine::Node* n = fx.get()) EffectPool::Ins().RecoverEffect(*n);
    });
}

void BoardToolOrderSide::UpdateStep(int step) {
    // Only -1 spends a move; any other value adds the level's reviveStep, whatever its size.
    if (step == -1) {
        --movesLeft;
        ++movesUsed;
    } else {
        movesLeft += currentLevel().reviveStep;
    }
    // Running out refills the count instead of ending play: with a stepNum of 20, the last move
    // takes 1 to 0 and then to 20, while movesUsed keeps growing.
    if (movesLeft <= 0) {
        DebugUtil::Log("BoardToolOrderSide", "没有步数了");
        movesLeft = currentLevel().stepNum;
    }
    Refresh();
}
