/*
 * Runs the lottery dialog, from the spin button to collecting the reward. A click leads through
 * Spin, directly or after a video, to GoOn, which asks the server; OnCheck takes the result and
 * starts the reels, and the last ReelStopped saves the record and opens the reward for collection.
 * spinning_ covers the time from the click to the last reel, collectable_ the time from there to
 * the collecting click. Meanwhile the pool's events refresh the total, and the past draws are
 * listed on request.
 */
#include "game/dialogs/lottery/Panel_Lottery.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/cashout/WithDrawManager.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/dialogs/lottery/LotteryItem.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/LotteryRules.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"

namespace {
constexpr const char* kPanelLotteryTag = "Panel_Lottery";
// Video and server callbacks look the panel up again through this instead of holding a pointer,
// since it may be gone when they run. The result is null then, or when the panel found is of
// another type.
Panel_Lottery* live() { return dynamic_cast<Panel_Lottery*>(PanelMgr::Instance().Find(PanelName::Panel_Lottery)); }
}  // namespace

void Panel_Lottery::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Lottery);
    isShow = true;
}

// Gives null without a skin or a matching node. The setters below then do nothing, so a skin
// lacking a part does not stop the dialog.
engine::Node* Panel_Lottery::Part(std::string_view name) const { return skin() ? skin()->findInChildren(name) : nullptr; }

void Panel_Lottery::SetText(std::string_view name, const std::string& text) const {
    if (engine::Node* n = Part(name))
        if (auto* t = n->getComponent<engine::ui::Text>()) t->setText(text);
}

void Panel_Lottery::SetActive(std::string_view name, bool on) const {
    if (engine::Node* n = Part(name)) n->setActive(on);
}

void Panel_Lottery::SetIcon(std::string_view name, const std::string& icon) const {
    engine::Node* n = Part(name);
    auto* img = n ? n->getComponent<engine::ui::Image>() : nullptr;
    // With no icon name the present sprite stays.
    if (!img || icon.empty() || !node().engine()) return;
    if (auto s = node().engine()->resources().loadSprite("Texture/Guoqi/" + icon)) img->setSprite(*s);
}

void Panel_Lottery::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    // Reels, the delayed close button and the event registration are set up once. Without a skin
    // created_ stays false, so a later call can still do it.
    if (created_ || !skin()) return;
    created_ = true;
    // Has to come before the dialog reads the record, which may not have loaded yet; OnShowing
    // takes the pool, the usage and the last winner from it.
    LotteryManager::Instance().EnsureLoaded();
    const char* names[] = {"scoll1", "scoll2", "scoll3"};
    for (int i = 0; i < 3; ++i) {
        engine::Node* n = Part(names[i]);
        if (!n) continue;
        reels[i] = n->getComponent<ScollToDraw>();
        if (!reels[i]) reels[i] = &n->addComponent<ScollToDraw>();
        reels[i]->SetUp();
    }
    SetActive("Btn_Close", false);
    SetActive("RedOpen", false);
    if (engine::Engine* e = node().engine())
        waits_.push_back(e->after(node(), 2.0, [this] {
            // A spin started within these 2 seconds keeps the button hidden, as closing is refused
            // while spinning_ is set.
            if (!spinning_) SetActive("Btn_Close", true);
        }));
    RegisterEvent(EventDef::LotteryMoney);
}

void Panel_Lottery::HandleEvent(EventDef ev, LogicEvent& le) {
    PanelBase::HandleEvent(ev, le);
    if (ev == EventDef::LotteryMoney) SetText("txt_total", LotteryManager::NumFormat(le.StrParam0()));
}

void Panel_Lottery::ShowTotal() {
    SetText("txt_total", LotteryManager::NumFormat(std::to_string(LotteryManager::Instance().lotteryData.rewardDoc.totalNum)));
}

void Panel_Lottery::ShowUsed() { SetActive("img_yj", LotteryManager::Instance().lotteryData.today_usage_num > 0); }

void Panel_Lottery::OnShowing() {
    PanelBase::OnShowing();
    DotManager::Instance().sendEvent("luckLottery_ui_show", DottingType::Tga);
    SetActive("Rew_list", false);
    SetActive("rule", false);
    // Filled in directly, because the pool's event comes only on every second tick.
    ShowTotal();
    AudioController::Ins().PlayEffect("lottery_show1");
    ShowUsed();
    const RewardDoc last = LotteryManager::Instance().GetLastReward();
    SetIcon("img_icon_b", last.icon);
    SetText("txt_name_b", lottery::CutName(last.NameStr()));
    SetText("txt_money_b", LotteryManager::NumFormat(std::to_string(last.rewardNum)));
}

void Panel_Lottery::ShowButtons(bool on) {
    SetActive("Btn_yj", on);
    SetActive("Btn_yg", on);
    SetActive("Btn_Close", on);
}

// Buttons are told apart by node name, so renaming a node in the skin disconnects its action.
void Panel_Lottery::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& name = target.name();
    if (name == "Btn_yj") {
        // No new spin while one is running or its reward is uncollected; a new one would overwrite
        // money_ and balance_.
        if (spinning_ || collectable_) return;
        if (!CommDataManager::Instance().isNormalUser()) {
            AndroidSend::showToast(kToastBadUser);
        } else if (CommHttpManager::Instance().isMaxRv()) {
            AndroidSend::showToast(kToastNoVideos);
        } else {
            Spin();
        }
    } else if (name == "Btn_Open_Close") {
        if (!collectable_) return;
        // Cleared before anything is paid, so a second click on the same button adds nothing.
        collectable_ = false;
        ShowButtons(true);
        SetActive("RedOpen", false);
        if (balance_) CommDataManager::Instance().setCurrentMoney(*balance_);
        GameDataManager::Instance().addMoney(money_);
        MsgDispatcher::SendMsg(this, msg::EventFlyMoney, {});
    } else if (name == "Btn_rule") {
        DotManager::Instance().sendEvent("luckLottery_click_rule", DottingType::Tga);
        SetActive("rule", true);
    } else if (name == "Btn_Close_rule") {
        SetActive("rule", false);
    } else if (name == "Btn_wq") {
        ShowPast();
    } else if (name == "Btn_list_Close") {
        SetActive("Rew_list", false);
    } else if (name == "Btn_Close") {
        if (!spinning_) Close();
    }
}

void Panel_Lottery::Spin() {
    // Set before the video or the server check begins, so further clicks are ignored while either
    // is under way.
    spinning_ = true;
    // The number of reels still to stop; ReelStopped counts it down.
    lotteryNum = 3;
    DotManager::Instance().sendEvent("luckLottery_click_start", DottingType::Tga);
    LotteryManager& m = LotteryManager::Instance();
    // Free means no spin yet today, at least one video watched before, and no free spin refused
    // today. With a usage of 0 and a video count of 4 the spin is free; with a count of 0 it needs
    // a video.
    const bool free = !lottery::SpinNeedsVideo(m.lotteryData.today_usage_num, DataManager::getRvCount()) &&
                      m.freeSpinRefusedDay != m.Today();
    if (free) {
        freeSpin_ = true;
        GoOn();
        return;
    }
    freeSpin_ = false;
    AdManager& ads = AdManager::Instance();
    if (!ads.hasRewardAd()) {
        // Undoes the start made above; otherwise the spin button would stay blocked.
        spinning_ = false;
        lotteryNum = 0;
        AndroidSend::showToast(AdManager::kToastNoAd);
        return;
    }
    ads.showRewardAd(
        [](const std::string&) {
            if (Panel_Lottery* p = live()) p->GoOn();
        },
        kVideoLocation);
}

void Panel_Lottery::GoOn() {
    if (engine::Node* hand = Part("hand"))
        if (auto* anim = hand->getComponent<engine::SkeletonAnimation>()) anim->setAnimation(0, "animation", false);
    // Started here and stopped on three paths: a failed check, the last reel, and the panel's
    // destruction during a spin.
    AudioController::Ins().PlayEffect("lottery_zhuan", true);
    ShowButtons(false);
    WithDrawManager& wd = WithDrawManager::Instance();
    // Both kinds of spin are confirmed by the server, which also names the amount. The callback
    // captures nothing, so it can outlive the panel.
    CommHttpManager::Instance().checkAd(
        wd.uuId, wd.lastEcpm,
        [](bool ok, std::optional<protocol::CheckAdInfo> data) {
            // Needs a successful call, data and the server's own approval. Money, balance and user
            // id are read only then.
            const bool valid = ok && data && data->isValid;
            std::optional<Decimal> balance;
            int userId = 0;
            if (valid && data->user_info) {
                balance = data->user_info->money;
                userId = data->user_info->ID;
            }
            if (Panel_Lottery* p = live()) {
                p->OnCheck(ok, valid, valid ? data->money : Decimal{}, balance, userId);
            } else if (balance) {
                // Paid while the dialog was gone: the server's balance still reaches the screen.
                CommDataManager::Instance().setCurrentMoney(*balance);
            }
        },
        1);
}

void Panel_Lottery::OnCheck(bool ok, bool valid, Decimal money, std::optional<Decimal> balance, int userId) {
    // A failed call and a refusal end the same way: the sound stops and the buttons return, with
    // no spin counted. After a free spin the day is noted too, so the next attempt goes through a
    // video.
    if (!valid) {
        DebugUtil::LogWarn(kPanelLotteryTag, ok ? "the server did not confirm the video" : "the ad check failed");
        if (freeSpin_) LotteryManager::Instance().freeSpinRefusedDay = LotteryManager::Instance().Today();
        spinning_ = false;
        lotteryNum = 0;
        AudioController::Ins().StopGameEffect("lottery_zhuan");
        ShowButtons(true);
        AndroidSend::showToast(kToastFailed);
        return;
    }
    // Kept for the collecting click; until then the reward is only displayed.
    money_ = money;
    balance_ = balance;
    coupons_ = static_cast<int>(WithDrawManager::moneyToCoin(money));
    DotManager::Instance().sendEvent("luckLottery_redcash_get", DottingType::Tga,
                                     {{"red_packet_ID", userId},
                                      {"red_packet_value", money.toDouble()},
                                      {"red_ticket_number", coupons_}});
    LotteryData& d = LotteryManager::Instance().lotteryData;
    // Counted once the server has confirmed; ReelStopped stores the new numbers.
    d.total_usage_num += 1;
    d.today_usage_num += 1;
    // One tier drives both the picture and the reels: 320 coupons give tier 2, so img_m is shown
    // and two reels stop on red.
    tier_ = lottery::Tier(coupons_);
    SetActive("img_s", tier_ == 1);
    SetActive("img_m", tier_ == 2);
    SetActive("img_b", tier_ == 3);
    const Decimal shown = balance ? *balance : CommDataManager::Instance().getCurrentMoney();
    SetText("TotalValue", "总金额:" + shown.format(2) + "元");
    SetText("CurrentValue", std::to_string(coupons_));
    // The three results are fixed together before the first reel starts; the delays only spread
    // out the starts.
    const std::array<bool, 3> red = lottery::RedReels(tier_, LotteryManager::Rnd());
    engine::Engine* e = node().engine();
    const double delays[] = {0, 0.4, 0.8};
    for (int i = 0; i < 3; ++i) {
        // A missing reel counts as stopped right away. Without that lotteryNum would not reach 0,
        // and the spin would not end. isRed is copied because the delayed starts run after this
        // method has returned.
        auto start = [this, i, isRed = red[i]] {
            if (reels[i]) reels[i]->DrawFun(isRed, [this] { ReelStopped(); });
            else ReelStopped();
        };
        if (i == 0 || !e) start();
        else waits_.push_back(e->after(node(), delays[i], start));
    }
}

void Panel_Lottery::ReelStopped() {
    // Three stops take the counter from 3 to 0, and only the last one goes on to finish the spin.
    if (--lotteryNum > 0) return;
    AudioController::Ins().StopGameEffect("lottery_zhuan");
    AudioController::Ins().PlayEffect("lottery_stop1");
    if (engine::Node* hk = Part("HK"))
        if (auto* fx = hk->getComponent<engine::ParticleEffect>()) fx->play();
    LotteryManager::Instance().SaveLotteryRequest();
    ShowUsed();
    // Hands over from spinning to collecting; the spin button stays blocked until the reward is
    // taken.
    spinning_ = false;
    collectable_ = true;
    if (engine::Engine* e = node().engine())
        waits_.push_back(e->after(node(), 2.0, [this] { SetActive("RedOpen", true); }));
}

void Panel_Lottery::ShowPast() {
    DotManager::Instance().sendEvent("luckLottery_click_past", DottingType::Tga);
    SetActive("Rew_list", true);
    LotteryManager& m = LotteryManager::Instance();
    const std::vector<RewardDoc> past = m.GetRewards();
    if (m.lotteryData.rewardDoc.bigReward) {
        // A reference into the record, so an amount set by Count stays with the stored prize and
        // is the same next time.
        RewardDoc& big = *m.lotteryData.rewardDoc.bigReward;
        m.Count(big);
        SetIcon("img_icon_l", big.icon);
        SetText("txt_name_l", big.NameStr());
        SetText("txt_timer_l", LotteryItem::TimeText(big));
        SetText("txt_money_l", LotteryManager::NumFormat(std::to_string(big.rewardNum)));
    }
    engine::Node* item = Part("list_item");
    if (!item || !item->parent()) return;
    engine::Node* content = item->parent();
    std::vector<engine::Node*> rows;
    // The template is itself the first row, and clones from an earlier opening are found by name
    // and used again. For 10 draws the first opening adds 9 clones, the next none.
    for (const auto& c : content->children())
        if (c->name() == "list_item" || c->name() == "list_item(Clone)") rows.push_back(c.get());
    while (rows.size() < past.size()) {
        std::unique_ptr<engine::Node> copy = item->clone();
        copy->setName("list_item(Clone)");
        rows.push_back(&content->addChild(std::move(copy)));
    }
    const float rowHeight = 130;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows beyond the number of draws are hidden, not removed, so a longer list can use them
        // later.
        rows[i]->setActive(i < past.size());
        if (i >= past.size()) continue;
        // Centres each row in its 130-unit band: the first sits at -65, the second at -195. The
        // content height set below follows the same measure, 1300 for 10 draws.
        rows[i]->setLocalPosition({0, -rowHeight * 0.5f - rowHeight * i, 0});
        LotteryItem* row = rows[i]->getComponent<LotteryItem>();
        if (!row) row = &rows[i]->addComponent<LotteryItem>();
        row->SetData(past[i]);
    }
    if (auto* rect = content->getComponent<engine::ui::RectTransform>())
        rect->setSizeDelta({rect->sizeDelta().x, rowHeight * static_cast<float>(past.size())});
    if (engine::Node* list = Part("Rew_list"))
        if (auto* scroll = list->findComponentInChildren<engine::ui::ScrollRect>()) scroll->setVerticalNormalizedPosition(1);
}

void Panel_Lottery::onDestroy() {
    // The delayed calls capture this, so they must not outlive the panel.
    for (auto& w : waits_) w.cancel();
    waits_.clear();
    UnRegisterEvent(EventDef::LotteryMoney);
    // The reels will no longer report their stop, so the spinning sound has to be ended here.
    if (spinning_) AudioController::Ins().StopGameEffect("lottery_zhuan");
    PanelBase::onDestroy();
}
