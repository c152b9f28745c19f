/*
 * Shows the closing figures of a shop and moves on to the next level. OnInit fills the texts from
 * its argument, the balance and a random draw; both buttons end in CloseAndGoOn, one of them
 * behind an interstitial when one is ready. The ad check governs the amount shown, the withdraw
 * button and the interstitial.
 */
#include "game/dialogs/result/Panel_Win.h"


#include "engine/ui/Text.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/level/GameMng.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PanelMgr.h"
#include "game/services/ads/AdManager.h"

void Panel_Win::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Win);
}

void Panel_Win::DynamicMembers(DynamicLoad& d) {
    d.bind("Money", mMoney);
    d.bind("People", mPeople);
    d.bind("Satisfaction", mSatisfaction);
    d.bind("Body", mBody);
    d.bind("Image", mEndContainer);
    d.bind("yanhua", mYh);
}

void Panel_Win::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    peopleNum = panelArgs.get<int>(0);
    const bool adsOn = resultdialog::AdsOn();
    if (mMoney) mMoney->setText(adsOn ? resultdialog::MoneyText(42) : "0.00<size=42>元</size>");
    // Kept in step with the amount above: without ads the text is a fixed 0.00 and the withdraw
    // button is hidden.
    for (engine::NodeRef& n : transList)
        if (n && n->name() == "Btn_wd") n->setActive(adsOn);
    // Drawn at random for display; nothing in the level is measured for it.
    satisfaction = engine()->random().range(95, 100);
    if (mSatisfaction) mSatisfaction->setText(std::to_string(satisfaction) + "%");
    if (mPeople) mPeople->setText(std::to_string(peopleNum) + "人");
}

// Static, with the panel looked up by name, because the ad may end after the dialog is gone. The
// counter is cleared before NextLevel, so the new level does not start with the old one's
// customers.
void Panel_Win::CloseAndGoOn() {
    if (PanelBase* self = PanelMgr::Instance().Find(PanelName::Panel_Win)) self->Close();
    if (ControlCustomer* counter = ControlCustomer::Ins()) counter->CloseNextLevel();
    GameMng::Instance().NextLevel();
}

void Panel_Win::OnClick(engine::Node& target) {
    const std::string& name = target.name();
    if (name == "Btn_Close") {
        AdManager& ads = AdManager::Instance();
        if (resultdialog::AdsOn() && ads.hasNewInterAd())
            ads.showNewInterstitialAd([](const std::string&) { CloseAndGoOn(); }, kInterLocation);
        else
            CloseAndGoOn();
    } else if (name == "Btn_wd") {
        // Runs first, so the withdraw dialog is shown after this panel has closed and the next
        // level was requested.
        CloseAndGoOn();
        PanelMgr::Instance().ShowPanel(PanelName::Panel_WithDraw);
    }
}
