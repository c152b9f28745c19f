/*
 * Shows and claims the piggy bank, with yesterday_reward_value in the withdrawal record deciding
 * everything. updateValue() picks the look from it, and OnClick() claims when it is above 0 and
 * otherwise just closes. A successful claim sets it to 0, saves the record, refreshes the view,
 * takes over the server's balance and closes. The reply handler finds the dialog again through
 * live(), since it may have been closed meanwhile.
 */
#include "game/dialogs/daily/Panel_ccg.h"

#include "engine/ui/Text.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/UITweener.h"
#include "game/net/CommHttpManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"

namespace {
Panel_ccg* live() { return dynamic_cast<Panel_ccg*>(PanelMgr::Instance().Find(PanelName::Panel_ccg)); }
int yesterdayCoins() {
    const WithDrawInfo* info = WdData::Instance().info();
    return info ? info->yesterday_reward_value : 0;
}
}  // namespace

void Panel_ccg::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_ccg);
    isShow = true;
}

void Panel_ccg::DynamicMembers(DynamicLoad& d) {
    d.bind("txtmr", txtmr);
    d.bind("coinVal", coinVal);
    d.bind("lq", lq);
    d.bind("mrlq", mrlq);
    d.bind("hui", hui);
    d.bind("Btn_get", Btn_get);
}

void Panel_ccg::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    if (created_ || !skin()) return;
    created_ = true;
    updateValue();
}

// Reads the state that updateValue() sets: one enabled tweener on the button is enough.
bool Panel_ccg::claimAnimated() const {
    if (!Btn_get) return false;
    for (UITweener* t : Btn_get->getComponents<UITweener>())
        if (t->enabled()) return true;
    return false;
}

void Panel_ccg::updateValue() {
    DotManager::Instance().sendEvent("pig_page_show", DottingType::Tga);
    const WithDrawInfo* info = WdData::Instance().info();
    const int yesterday = info ? info->yesterday_reward_value : 0;
    // A missing withdrawal record looks the same as a record with no coins from yesterday.
    const bool none = yesterday == 0;
    if (txtmr) txtmr->node().setActive(none);
    if (hui) hui->setActive(none);
    if (mrlq) mrlq->setActive(none);
    if (lq) lq->setActive(!none);
    if (Btn_get) {
        for (UITweener* t : Btn_get->getComponents<UITweener>()) t->setEnabled(!none);
        // A tween switched off midway can leave the button at an odd size, so the scale is put
        // back to 1.
        if (none) Btn_get->setLocalScale({1, 1, 1});
    }
    // With 120 coins from yesterday it shows 120; with 0 from yesterday and 45 so far today it
    // shows 45.
    if (coinVal) coinVal->setText(std::to_string(none ? (info ? info->today_reward_value : 0) : yesterday));
}

void Panel_ccg::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& name = target.name();
    if (name == "Btn_get") {
        if (yesterdayCoins() > 0) Claim();
        else Close();
    } else if (name == "Btn_Close") {
        Close();
    }
}

void Panel_ccg::Claim() {
    if (isLoading) return;
    isLoading = true;
    // Taken once here, so the amount requested and the amount in the pig_page_get event agree even
    // if the record changes while the request is out.
    const int coins = yesterdayCoins();
    CommHttpManager::Instance().getServerReward(
        "4", 1,
        [coins](bool ok, std::optional<protocol::ServerRewardInfo> data) {
            Panel_ccg* p = live();
            if (p) p->isLoading = false;
            // Leaves before the record is touched, so yesterday's coins stay claimable after a
            // failure.
            if (!ok || !data || !data->isValid) {
                AndroidSend::showToast(kToastFailed);
                return;
            }
            DotManager::Instance().sendEvent("pig_page_get", DottingType::Tga, {{"red_ticket_number", coins}});
            if (WithDrawInfo* info = WdData::Instance().info()) {
                // Must come before updateValue(), which reads this field again to switch to the
                // nothing-to-claim look. From then on Btn_get only closes.
                info->yesterday_reward_value = 0;
                WithDrawManager::Instance().saveData();
            }
            if (p) p->updateValue();
            if (data->user_info) CommDataManager::Instance().setCurrentMoney(data->user_info->money);
            MsgDispatcher::SendMsg(p, msg::EventFlyMoney, {});
            if (p) p->Close();
        },
        WithDrawManager::coinToMoney(coins));
}

void Panel_ccg::onDestroy() {
    DotManager::Instance().sendEvent("pig_page_close", DottingType::Tga);
    PanelBase::onDestroy();
}
