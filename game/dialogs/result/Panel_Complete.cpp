/*
 * Shows the balance and fades a highlight out, then restarts the level when the player closes the
 * dialog. Each showing resets the fade and reports the event; update() then lowers the alpha frame
 * by frame until it clears beginAnim.
 */
#include "game/dialogs/result/Panel_Complete.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/level/GameMng.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/services/DotManager.h"

void Panel_Complete::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Complete);
    isShow = true;
    isClickMaskColse(true);
}

void Panel_Complete::DynamicMembers(DynamicLoad& d) {
    d.bind("ImgAnim", mImgAnim);
    d.bind("Money", mMoney);
}

void Panel_Complete::OnShowing() {
    PanelBase::OnShowing();
    if (mMoney) mMoney->setText(resultdialog::MoneyText(36));
    alpha = 1;
    beginAnim = mImgAnim != nullptr;
    if (mImgAnim) {
        engine::Color c = mImgAnim->color();
        c.a = alpha;
        mImgAnim->setColor(c);
    }
    DotManager::Instance().sendEvent("fail_dialog_show", DottingType::Tga, {{"level_ID", GameMng::Instance().LevelId()}});
}

void Panel_Complete::update(double dt) {
    PanelBase::update(dt);
    if (!beginAnim || !mImgAnim) return;
    // A fixed step per frame that ignores dt: from 1 at 0.01 a step the fade takes about 100
    // frames, so its length follows the frame rate.
    alpha -= kFadePerFrame;
    engine::Color c = mImgAnim->color();
    // The last step can land just below 0, so the colour gets 0 instead.
    c.a = alpha < 0 ? 0 : alpha;
    mImgAnim->setColor(c);
    if (alpha <= 0) beginAnim = false;
}

void Panel_Complete::OnClick(engine::Node& target) {
    if (target.name() == "Btn_Close") {
        Close();
        GameMng::Instance().ReStartGame();
    }
}
