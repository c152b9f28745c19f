/*
 * Plays a slide-in, pause and slide-out of a tip node when the animation message arrives, and
 * opens the withdrawal panel on a click. The message handler lives from awake to onDestroy. The
 * tier in moneyLevel has to be filled from outside, and without it or the tip node the message has
 * no effect.
 */
#include "game/core/home/LevelProgress.h"

#include "engine/loop/Engine.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenManager.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/PanelMgr.h"
#include "game/services/ads/ChannelMa.h"

void LevelProgress::awake() {
    MsgDispatcher::RegisterMsg(this, msg::EventShowAnimation, [this](const ParamList&) { ShowAnimation(); });
}

void LevelProgress::onDestroy() { MsgDispatcher::CancelLogicMsg(this, msg::EventShowAnimation, true); }

void LevelProgress::remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) {
    // Without this the clone would keep pointing at the tip of the tree it was copied from.
    mCenterTip = engine::Node::counterpart(sourceRoot, cloneRoot, mCenterTip.get());
}

void LevelProgress::ShowAnimation() {
    if (!ChannelMa::Instance().isShowAd() || !moneyLevel || !mCenterTip) return;
    // The limit is exclusive: a tier of 99.99 shows the tip, one of 100 does not.
    if (!(moneyLevel->money < Decimal::fromInt(100))) return;
    engine::Node& tip = *mCenterTip.get();
    engine::Vec3 p = tip.localPosition();
    // The start position is set before the node is activated, so the tip does not appear at its
    // old place first.
    tip.setLocalPosition({1200, p.y, p.z});
    tip.setActive(true);
    engine::TweenManager& tw = engine()->tweens();
    engine::NodeRef ref = &tip;
    tw.sequence(tip)
        .append(tw.localMoveX(tip, 0, 1.0).setEase(engine::Ease::OutSine))
        .appendInterval(1.5)
        .append(tw.localMoveX(tip, -1200, 1.0).setEase(engine::Ease::InSine))
        .appendCallback([ref] {
            // The callback runs 3.5 s after the start, so it checks the reference in case the tip
            // is gone by then.
            if (ref) ref->setActive(false);
        });
}

void LevelProgress::clickView() { PanelMgr::Instance().ShowPanel(PanelName::Panel_WD); }
