/*
 * Keeps the last total shown in value and compares it with the withdrawal record whenever
 * EVENT_FLY_CGG arrives. awake() takes the baseline and starts listening at once when online;
 * otherwise OnOffline() does both when the game comes online. OnFly() shows the difference and
 * moves the baseline only after the number has landed.
 */
#include "game/dialogs/daily/CggValue.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/cashout/WdData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/net/OfflineManager.h"

int CggValue::Today() {
    const WithDrawInfo* info = WdData::Instance().info();
    return info ? info->today_reward_value : 0;
}

void CggValue::awake() {
    if (engine::Node* n = node().findInChildren("tishi")) ps = n->getComponent<engine::ParticleEffect>();
    if (engine::Node* n = node().findInChildren("ccgValueb")) ccgValueb = n->getComponent<engine::ui::Text>();
    if (engine::Node* n = node().findInChildren("ccgValuev")) ccgValuev = n->getComponent<engine::ui::Text>();
    node().setActive(false);
    if (!OfflineManager::Instance().isOffLine()) {
        value = Today();
        Listen();
    }
    MsgDispatcher::RegisterMsg(this, msg::EventChangeOffline, VoidDelegate::WithParams(this, &CggValue::OnOffline));
}

void CggValue::Listen() {
    // OnOffline() can run many times, and the flag keeps it to one registration.
    if (listening_) return;
    listening_ = true;
    MsgDispatcher::RegisterMsg(this, EVENT_FLY_CGG, VoidDelegate::WithParams(this, &CggValue::OnFly));
}

void CggValue::OnOffline(const ParamList&) {
    if (OfflineManager::Instance().isOffLine()) return;
    // Growth not shown by now goes into the baseline and gets no badge.
    value = Today();
    Listen();
}

void CggValue::OnFly(const ParamList&) {
    const int now = Today();
    if (now == value) return;
    node().setActive(true);
    if (ps) ps->node().setActive(false);
    // With value 50 and a record now at 80, the text is "+30".
    const std::string text = "+" + std::to_string(now - value);
    for (engine::ui::Text* t : {ccgValueb, ccgValuev})
        if (t) t->setText(text);
    engine::Engine* e = node().engine();
    // Captures now, so value becomes the total that was shown even if the record grows during the
    // slide; the later growth counts towards the next badge.
    auto land = [this, now] {
        if (ccgValueb) ccgValueb->node().setActive(false);
        if (ps) {
            ps->node().setActive(true);
            ps->play();
        }
        value = now;
        hide_.cancel();
        if (engine::Engine* en = node().engine()) hide_ = en->after(node(), kHideAfter, [this] { node().setActive(false); });
    };
    // Without the sliding text or an engine there is nothing to animate, so the landing step runs
    // directly.
    if (!ccgValueb || !e) return land();
    engine::Node& b = ccgValueb->node();
    b.setActive(true);
    engine::Vec3 p = b.localPosition();
    b.setLocalPosition({kStartX, p.y, p.z});
    slide_.kill();
    slide_ = e->tweens().localMoveX(b, 0, kSlide).onComplete(land);
}

// The wait, the tween and both messages call back into this component, so they must end with it.
void CggValue::onDestroy() {
    hide_.cancel();
    slide_.kill();
    MsgDispatcher::CancelLogicMsg(this, EVENT_FLY_CGG);
    MsgDispatcher::CancelLogicMsg(this, msg::EventChangeOffline);
}
