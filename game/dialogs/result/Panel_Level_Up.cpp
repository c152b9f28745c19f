/*
 * Counts a passed level, plays the dialog's animation and starts the next level behind it. OnInit
 * books a short wait for the next level and listens for the animation's end; the wait calls
 * NextLevelOnce directly, while the animation and the button reach it through Close. Three flags
 * make creation, level building and closing take effect once per panel, whichever event comes
 * first. Closing then picks the follow-up dialog from the facts of that moment.
 */
#include "game/dialogs/result/Panel_Level_Up.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Text.h"
#include "game/core/level/DataConstant.h"
#include "game/core/level/GameMng.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PM.h"

void Panel_Level_Up::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Level_Up);
    isShow = true;
    isClickMaskColse(true);
}

void Panel_Level_Up::DynamicMembers(DynamicLoad& d) {
    d.bind("Skeleton", mGraphic);
    d.bind("LevelTv", mLevelTv);
}

void Panel_Level_Up::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    // Without a skin the panel is not shown: the caller's fallback counts and moves on.
    if (created_ || !skin()) return;  // shown again while open: the pass was already counted
    created_ = true;
    level = panelArgs.get<int>(0);
    if (mLevelTv) {
        mLevelTv->node().setActive(level != 0);
        mLevelTv->setText("第" + std::to_string(level) + "关");
    }
    AudioController::Ins().PlayEffect("level_up");
    // Counted before the dialog closes, because Close uses this number to decide on the red bag: a
    // fourth pass is judged with 4, not 3.
    DataConstant::NUMBER_LEVEL_PASS += 1;
    DataConstant::CURRENT_LEVEL_SHOW_INTER = 0;
    if (engine::Engine* e = node().engine()) nextLevelWait_ = e->after(node(), kNextLevelDelay, [this] { NextLevelOnce(); });
    if (mGraphic) {
        mGraphic->setAnimation(0, kAnimation, false);
        completeListener_ = mGraphic->onComplete.add([this](engine::SkeletonTrackEntry&) { AnimationDone(); });
    } else {
        DebugUtil::LogWarn("Panel_Level_Up", "no skeleton; the dialog waits for Btn_Close");
    }
}

void Panel_Level_Up::NextLevelOnce() {
    if (nextLevelDone_) return;
    // Set before NextLevel runs, so a call that comes back here meanwhile does nothing.
    nextLevelDone_ = true;
    nextLevelWait_.cancel();
    GameMng::Instance().NextLevel();
}

void Panel_Level_Up::AnimationDone() {
    DebugUtil::Log("xxx", "结束");
    if (mGraphic) mGraphic->onComplete.remove(completeListener_);
    // Sent before Close, while this is still sure to be a live sender.
    MsgDispatcher::SendMsg(this, msg::EventShowAnimation, {});
    Close();
}

void Panel_Level_Up::OnClick(engine::Node& target) {
    if (target.name() == "Btn_Close") Close();
}

void Panel_Level_Up::Close() {
    // The animation's end and Btn_Close can both arrive; the second must not queue another
    // follow-up.
    if (closed_) return;
    closed_ = true;
    NextLevelOnce();
    const int passLevel = level;
    PanelBase::Close();
    // The panel may be gone from here on: only values.
    const PanelName next = LevelUpFollowUp(CurrentLevelUpFacts(passLevel));
    if (next == PanelName::Panel_Signin) PM::Instance().appendPanel(PanelName::Panel_Signin);
    else if (next == PanelName::Panel_RedBag) PM::Instance().appendPanel(PanelName::Panel_RedBag, {4});
}

void Panel_Level_Up::onDestroy() {
    // The waiting callback holds this, so it must not outlive the panel.
    nextLevelWait_.cancel();
    PanelBase::onDestroy();
}
