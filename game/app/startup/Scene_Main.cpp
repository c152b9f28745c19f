/*
 * Connects the shop screen's skin to the game: it finds nodes by name, shows or hides entries by
 * configuration, and turns button names into panels and game calls. OnInit does the wiring and
 * registers for messages, OnShowed writes the first balance, and later balance changes arrive as
 * messages. A fly message goes through the coin effect if the skin has one and otherwise just
 * rewrites the text. The static scene pointer and MoneyTip's target are shared with other code, so
 * onDestroy takes back both.
 */
#include "game/app/startup/Scene_Main.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/config/ShopConfig.h"
#include "game/core/home/MoneyFly.h"
#include "game/core/home/MoneyTip.h"
#include "game/core/home/ShopName.h"
#include "game/core/level/GameMng.h"
#include "game/data/CommDataManager.h"
#include "game/dialogs/daily/CggValue.h"
#include "game/dialogs/daily/DailyDialogs.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/timer/TimerManager.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/AndroidSend.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/ChannelMa.h"
#include "game/share/SharePosters.h"

Scene_Main* Scene_Main::instacne = nullptr;

namespace {
// Depth-first by name, inactive nodes included; null root (no skin yet) finds nothing.
engine::Node* findInMain(engine::Node* root, std::string_view name) { return root ? root->findInChildren(name) : nullptr; }
void later(const std::string& what) { engine::Log::info("Scene_Main", what + ": not in this build, skipped"); }
}  // namespace

// Cleared only while it still points here, since a newer scene may have put itself there in its
// OnInit. onDestroy makes the same test; this one also serves a scene that goes without that call.
Scene_Main::~Scene_Main() {
    if (instacne == this) instacne = nullptr;
}

engine::Node* Scene_Main::Find(std::string_view name) const { return findInMain(skin(), name); }

// A missing node or one without an input field gives an empty text, which Btn_EnterLevel reads as
// 0 and refuses.
std::string Scene_Main::InputText(std::string_view name) const {
    engine::Node* n = Find(name);
    auto* field = n ? n->getComponent<engine::ui::InputField>() : nullptr;
    return field ? field->text() : std::string();
}

void Scene_Main::OnInitFront() {
    SceneBase::OnInitFront();
    mainSkinPath = "Scene/Scene_Main";
}

void Scene_Main::OnInit(const ParamList& args) {
    SceneBase::OnInit(args);
    DotManager::Instance().TGAsendEvent("start");
    DotManager::Instance().sendSplashEvent();
    instacne = this;
    if (engine::Node* n = Find("HomeMoney")) mHomeMoney = n->getComponent<engine::ui::Text>();
    if (!mHomeMoney) engine::Log::warn("Scene_Main", "the skin has no HomeMoney text");
    FylImage = Find("flyImg");
    MoneyTip::Target = FylImage;
    if (engine::Node* n = Find("MoneyFly")) moneyFly = n->getComponent<MoneyFly>();
    if (moneyFly) {
        // References that the skin has already set are kept; only empty ones are filled.
        if (!moneyFly->targetEnd) moneyFly->targetEnd = FylImage;
        if (!moneyFly->mHomeMoney && mHomeMoney) moneyFly->mHomeMoney = &mHomeMoney->node();
    } else {
        engine::Log::warn("Scene_Main", "the skin has no MoneyFly; the balance is rewritten without coins");
    }
    if (engine::Node* n = Find("ShopName")) shopName = n->getComponent<ShopName>();
    // The level was entered before this scene existed, so its "event_shop_change" went unheard.
    if (shopName) {
        const int shop = GameMng::Instance().gModel.shopId;
        shopName->Show(shop, ShopConfig::GetOrFallback(shop).name);
    }
    Btn_Share = Find("Btn_Share");
    trs_lottery = Find("Btn_Lottery");
    trs_lottery_red = Find("LotteryRed");
    debugBar = Find("DebugBar");
    for (const char* hidden : {"TipProgress", "LevelProgress"})
        if (engine::Node* n = Find(hidden)) n->setActive(false);
    // The mark is on again with each new scene and goes off when Btn_Lottery is pressed.
    if (trs_lottery_red) trs_lottery_red->setActive(true);
    // The share entry waits for the server's configuration; the lottery's follows it.
    if (trs_lottery) trs_lottery->setActive(CurrentLotteryFacts().show);
    if (Btn_Share) Btn_Share->setActive(CommHttpDataManager::Instance().getCommConfig().share_actEntry_show);
    // The invitation screen's entry shows with the share entry.
    if (engine::Node* n = Find("Btn_Invite")) n->setActive(CommHttpDataManager::Instance().getCommConfig().share_actEntry_show);
    // Added only when no instance exists, so building the main scene again does not create a
    // second one.
    if (!ShareManage::Instance()) node().addComponent<ShareManage>();
    if (debugBar) debugBar->setActive(engine()->settings().get(setting::Debug));
    // Channels and versions that hide ads hide the cash-out entry with them.
    if (engine::Node* n = Find("Btn_WithDraw")) n->setActive(ChannelMa::Instance().isShowAd());

    // Both handlers are bound to this object, so onDestroy must cancel them; a message sent later
    // would otherwise call into a destroyed scene.
    MsgDispatcher::RegisterMsg(this, EVENT_FLY_MONEY, VoidDelegate::WithParams(this, &Scene_Main::OnFlyMoney));
    MsgDispatcher::RegisterMsg(this, EVENT_REFRESH_MONEY, VoidDelegate::WithParams(this, &Scene_Main::OnRefreshMoney));
    // Today's rewarded videos so far, which decide whether envelopes are still offered.
    if (!OfflineManager::Instance().isOffLine()) CommHttpManager::Instance().getZeroCache();

    // A node that already carries the component in the skin does not get a second one.
    if (engine::Node* n = Find("CggValue"); n && !n->getComponent<CggValue>()) n->addComponent<CggValue>();
    if (QueuePiggyBank(CurrentPiggyFacts())) {
        PM::Instance().appendPanel(PanelName::Panel_ccg);
        CommDataManager::Instance().setCgg(false);
    }
    if (AutoOpenLottery(CurrentLotteryFacts())) {
        // The callback captures nothing, so it does not depend on this scene still being there
        // when the timer fires.
        TimerManager::Ins().SetOnceTimer(1000, [] { PM::Instance().appendPanel(PanelName::Panel_Lottery); });
    } else {
        // Only this branch clears and saves the first-login flag; when the panel is about to open,
        // the flag is left as it stands.
        LotteryManager::Instance().lotteryData.first_Login_game = false;
        LotteryManager::Instance().SaveLotteryRequest();
    }
}

void Scene_Main::OnFlyMoney(const ParamList&) {
    if (moneyFly)
        moneyFly->fly();
    else
        RefreshMoney();
}

void Scene_Main::OnShowed() {
    RefreshMoney();
    CommDataManager::Instance().addHomeShow();
    AdManager::Instance().loadBanner();
}

void Scene_Main::RefreshMoney() {
    if (mHomeMoney) mHomeMoney->setText(CommDataManager::Instance().getCurrentMoney().format(2) + "元");
}

// Polls for the device id and stops for good once there is one. Setting deviceWait_ back to 0
// before the test makes an empty id cost another full second; without it the host would be asked
// on every frame.
void Scene_Main::update(double dt) {
    if (deviceChecked_) return;
    deviceWait_ += dt;
    if (deviceWait_ < kDeviceCheckSeconds) return;
    deviceWait_ = 0;
    // The host reports its anti-fraud device id some time after start; ask once a second.
    if (AndroidSend::getUDD().empty()) return;
    deviceChecked_ = true;
    later("device check location_init");
}

// Undoes what OnInit shared or registered, while the base class still has its own clean-up ahead.
void Scene_Main::onDestroy() {
    MsgDispatcher::CancelLogicMsg(this, EVENT_FLY_MONEY);
    MsgDispatcher::CancelLogicMsg(this, EVENT_REFRESH_MONEY);
    if (instacne == this) instacne = nullptr;
    // A target that another scene has set in the meantime stays.
    if (MoneyTip::Target.get() == FylImage) MoneyTip::Target = nullptr;
    SceneBase::onDestroy();
}

// Buttons are told apart by node name alone. A name without a branch gets only the base class's
// handling, so renaming a node in the skin cuts it off without a message.
void Scene_Main::OnClick(engine::Node& target) {
    SceneBase::OnClick(target);
    const std::string& name = target.name();
    if (name == "Btn_WithDraw") {
        // Tested before the events are sent, so a press refused in an offline run is not reported
        // as a click.
        if (OfflineManager::Instance().isOffLine()) {
            AndroidSend::showToast("检测到数据存在异常,请退出后重新打开应用");
            return;
        }
        DotManager::Instance().TGAsendEvent("home_withdraw_click");
        PanelMgr::Instance().ShowPanel(PanelName::Panel_WithDraw);
        DotManager::Instance().TGAsendEvent("first_home_withdraw_click");
    } else if (name == "Btn_Lottery") {
        // The mark goes even when the daily limit then keeps the panel from opening.
        if (trs_lottery_red) trs_lottery_red->setActive(false);
        DotManager::Instance().TGAsendEvent("luckLottery_click_icon");
        if (LotteryLimitReached()) AndroidSend::showToast("今日摇奖次数已达上限");
        else PanelMgr::Instance().ShowPanel(PanelName::Panel_Lottery);
    } else if (name == "Btn_open") {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_RedBag, {3});
    } else if (name == "Btn_ccg" || name == "Btn_Fail") {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_ccg);
    } else if (name == "Btn_Setting" || name == "Btn_OpSetting") {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_Setting);
    } else if (name == "Btn_Share") {
        if (ShareManage* share = ShareManage::Instance()) share->StartShare();
    } else if (name == "Btn_Invite") {
        if (ShareManage* share = ShareManage::Instance()) share->LoadSharePanel();
    } else if (name == "Btn_Complete") {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_Win, {10});
    } else if (name == "Btn_next") {
        GameMng::Instance().NextLevel();
    } else if (name == "Btn_EnterLevel") {
        // atoi gives 0 for empty or non-numeric text, so a blank field is refused below and does
        // not reach EnterGame; "12a" counts as 12.
        int shop = std::atoi(InputText("Input_shop").c_str());
        int level = std::atoi(InputText("Input_level").c_str());
        if (shop <= 0 || level <= 0) {
            engine::Log::warn("Scene_Main", "Btn_EnterLevel: shop and level must be positive numbers");
            return;
        }
        GameMng::Instance().EnterGame(shop, level);
    } else if (name == "Btn_High") {
        // The entered text is only written to the log; no game state changes.
        later("Btn_High eCPM " + InputText("Input_Ecpm"));
    }
}
