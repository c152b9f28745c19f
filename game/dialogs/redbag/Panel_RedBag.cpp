/*
 * Takes a red envelope from its closed view to the opened one and books the reward. openBag
 * decides whether a video comes first, openRedBag sends the check, OnAnswer sorts the reply, and
 * Opened fills the view, the player's records and the counters. pending_ holds the impression
 * being checked and outlives a failed request, while inFlight_ blocks a second request beside the
 * first. closed_ makes Close a one-time step, whether a button or the end of an interstitial calls
 * it. The counters behind the interstitials live outside the dialog, so they run on from one
 * envelope to the next.
 */
#include "game/dialogs/redbag/Panel_RedBag.h"

#include "engine/loop/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/core/home/FlyRed.h"
#include "game/core/level/DataConstant.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/AdManager.h"
#include "protocol/RewardRules.h"

namespace {

constexpr std::string_view kPanelRedBagTag = "Panel_RedBag";

bool offline() { return OfflineManager::Instance().isOffLine(); }

// Members that were not bound stay null and are passed over here.
void show(engine::Node* n, bool on) {
    if (n) n->setActive(on);
}

// The rewarded video is loaded again after every answer, so the next envelope has one ready.
void loadVideo() { AdManager::Instance().loadRewardAd(); }

}  // namespace

// The zero test stands before the modulo, which would otherwise divide by zero; n >= 1 keeps a
// count of 0 from being due. With k = 3 the counts 3, 6 and 9 are due.
bool RedBagAdDue(int n, int k) { return n >= 1 && k != 0 && n % k == 0; }

// Both conditions must hold for the same tier: with a balance of 20, a tier of 10 with count 0 and
// a tier of 50 with count 2 give false.
bool RedBagOffersWithdraw(const std::vector<protocol::LeaveCount>& leaveNum, Decimal balance) {
    for (const protocol::LeaveCount& tier : leaveNum)
        if (tier.count > 0 && balance >= tier.money) return true;
    return false;
}

void RegisterRedBagDialog() { ViewRegistry::RegisterPanel<Panel_RedBag>(PanelName::Panel_RedBag); }

void Panel_RedBag::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_RedBag);
    isClickMaskColse(true);
}

// Members and nodes do not share names: mRedLock is the closed envelope, mOpenAd the withdraw
// button, and mOpenGet the plain close button of the opened envelope.
void Panel_RedBag::DynamicMembers(DynamicLoad& d) {
    d.bind("RedNew", mRedNew);
    d.bind("RedNormal", mRedLock);
    d.bind("RedOpen", mRedOpen);
    d.bind("Btn_With_Draw", mOpenAd);
    d.bind("Btn_Open_Close", mOpenGet);
    d.bind("CurrentValue", mCurrentValue);
    d.bind("TotalValue", mTotalValue);
    d.bind("Btn_With_Draw_Close", mWithDrawClose);
    d.bind("RedDesc", mRedDesc);
    d.bind("Btn_Normal_Close", mNormalClose);
    d.bind("Btn_Open", mNormalOpen);
    d.bind("bgImag", bgImag);
}

void Panel_RedBag::OnInit(const ParamList& panelArgs) {
    PanelBase::OnInit(panelArgs);
    if (created_ || !skin()) return;  // shown again while open: the view stays as it is
    // Set after the skin test, so a call without a skin leaves the set-up to a later one.
    // Arguments that are missing keep the defaults, kind 3 and from 0.
    created_ = true;
    if (const int* kind = panelArgs.find<int>(0)) mRedBagType = *kind;
    if (const int* from = panelArgs.find<int>(1)) mFrom = *from;
    // Makes the whole closed envelope a button, adding the component if the skin has none, beside
    // Btn_Open, which OnClick handles.
    if (mRedLock) {
        auto* button = mRedLock->getComponent<engine::ui::Button>();
        if (!button) button = &mRedLock->addComponent<engine::ui::Button>();
        button->onClick.add([this] { openBag(); });
    }
    ShowView();
    ShowNativeAd();
}

void Panel_RedBag::ShowNativeAd() {
    AdManager::Instance().showNativeAd(0, adloc::RedBag, [](const std::string&) {});
}

std::string Panel_RedBag::PacketLocation() const { return mRedBagType == RedBag_Pass ? "pass_level" : "normal_bag"; }

void Panel_RedBag::ShowView() {
    show(mRedLock, false);
    show(mRedNew, false);
    show(mRedOpen, false);
    DotManager& dot = DotManager::Instance();
    dot.sendEvent("red_cash_dialog_show", DottingType::Tga);
    WithDrawInfo* info = WdData::Instance().info();

    // The new user's envelope ends here: it has no closed view, no delayed give-up button and no
    // part in the interstitial count.
    if (mRedBagType == RedBag_New) {
        WithDrawManager::Instance().ecpmToCoin(0);
        const int tickets = offline() || !info ? kOfflineTickets : info->reward_value;
        engine::Node* valueNode = skin()->findInChildren("NewCurrentValue");
        if (auto* value = valueNode ? valueNode->getComponent<engine::ui::Text>() : nullptr)
            value->setText(std::to_string(tickets));
        show(mRedNew, true);
        dot.sendEvent("redpack_first_dialog_show", DottingType::Af);
        dot.sendEvent("red_cash_first_show", DottingType::Tga);
        return;
    }

    // Hidden until the wait at the end of this method shows it after kGiveUpDelay seconds.
    show(mNormalClose, false);
    if (mRedBagType == RedBag_Pass) {
        ResourceMgr& res = ResourceMgr::GetInstance();
        // A sprite that fails to load leaves the skin's own picture in place.
        if (auto* envelope = mRedLock ? mRedLock->getComponent<engine::ui::Image>() : nullptr)
            if (auto sprite = res.Load<engine::Sprite>(kPassEnvelope, true)) envelope->setSprite(*sprite);
        if (mNormalOpen)
            if (auto sprite = res.Load<engine::Sprite>(kPassOpenButton, true)) mNormalOpen->setSprite(*sprite);
        if (mRedDesc) mRedDesc->setColor(engine::Color::rgba8(0x79, 0x40, 0x00));
    }
    dot.sendEvent("redpack_dialog_show", DottingType::Af);

    const CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    std::string desc;
    if (mRedBagType == RedBag_Wd) desc = config.ad_rv_two ? "直接提现" : "无需看广告可直接提现";
    else if (!offline() && info && info->loginDay > 1) desc = "下载体验广告产品立即增加提现进度";
    if (mRedDesc) mRedDesc->setText(desc);
    show(mRedLock, true);

    if (mRedBagType == RedBag_Wd) {
        // The record is a local copy, so the flag reaches the store through saveUserInfo alone.
        // openBag reads the same flag to choose its video rule.
        UserNetInfo record = UserNetData::Instance().getUserNetInfo();
        record.isYd = true;
        UserNetData::Instance().saveUserInfo(record);
        dot.sendEvent("red_cash_two_dialog_show", DottingType::Tga);
    } else {
        // Kinds 1 and 2 do not come here, so they neither advance this count nor show its
        // interstitial. With red_inter_show at 3, the third counted dialog is due; if no ad is
        // ready the count returns to 2 and the next dialog makes it 3 again.
        ++DataConstant::NUMBER_SHOW_RED;
        if (RedBagAdDue(DataConstant::NUMBER_SHOW_RED, config.red_inter_show)) {
            AdManager& ads = AdManager::Instance();
            // Not ready: the count is taken back so the next dialog tries again.
            if (ads.hasNewInterAd()) ads.showNewInterstitialAd([](const std::string&) {}, adloc::NewInterRed);
            else --DataConstant::NUMBER_SHOW_RED;
        }
    }
    if (engine::Engine* e = node().engine()) giveUpWait_ = e->after(node(), kGiveUpDelay, [this] { show(mNormalClose, true); });
}

// Entry for a tap on the envelope or on Btn_Open. The click event goes out at most once per
// dialog, however often the player taps.
void Panel_RedBag::openBag() {
    if (closed_ || inFlight_) return;
    DotManager& dot = DotManager::Instance();
    if (issendDot) {
        issendDot = false;
        dot.sendEvent("red_envelope_click_open", DottingType::None);
    }
    // A check that failed in transit is asked again for the video already watched.
    if (pending_) return openRedBag();
    const CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    UserNetInfo record = UserNetData::Instance().getUserNetInfo();
    // isYd is set once, by the first open or by showing a kind 2 dialog. Until then a video is
    // needed when ad_rv_two and ad_show are both on; afterwards ad_show alone decides.
    bool needVideo;
    if (!record.isYd) {
        record.isYd = true;
        UserNetData::Instance().saveUserInfo(record);
        dot.sendEvent("red_cash_two_dialog_click_open", DottingType::Tga);
        needVideo = config.ad_rv_two && config.ad_show;
    } else {
        needVideo = config.ad_show;
    }
    if (needVideo) PlayVideo();
    else openRedBag();
}

// Without a loaded video the envelope stays closed and the player may tap again. The native ad is
// replaced before the video starts, and the new one is shown once loaded if the dialog still
// exists.
void Panel_RedBag::PlayVideo() {
    AdManager& ads = AdManager::Instance();
    if (!ads.hasRewardAd()) {
        AndroidSend::showToast(kToastNoVideo);
        return;
    }
    ads.removeNativeAdNoLoad();
    engine::NodeRef self(&node());
    ads.loadNativeAd([self](const std::string&) {
        if (self) AdManager::Instance().showNativeAd(0, adloc::RedBag, [](const std::string&) {});
    });
    // The pass kind is tested first, so a kind 4 envelope reports OpenRedPass even when from is
    // 100.
    const char* location = mRedBagType == RedBag_Pass ? adloc::OpenRedPass
                           : mFrom == kFromFlyRed     ? adloc::FlyRed
                                                      : adloc::OpenRed;
    ads.showRewardAd(
        [self, this](const std::string&) {
            // The panel may be gone when the ad reports back, so the reference is tested before
            // this is used.
            if (self) openRedBag();
        },
        location);
}

// Reached from the video's callback, from a tap, and from the retry timer. Cancelling the timer
// first keeps a tap during the wait from being followed by a second, timed request.
void Panel_RedBag::openRedBag() {
    if (closed_ || inFlight_) return;
    isShowRes = false;
    DotManager& dot = DotManager::Instance();
    dot.sendEvent("redpack_dialog_click_open", DottingType::Af);
    dot.sendEvent("red_cash_dialog_click_open", DottingType::Tga);
    retryWait_.cancel();
    if (!pending_) {
        const WithDrawManager& wd = WithDrawManager::Instance();
        // Copied once per impression, so a retry sends the same id and value even if
        // WithDrawManager has moved on to another ad.
        pending_ = Check{wd.uuId, wd.lastEcpm, 0};
    }
    // Set before the request, so an answer that came during the call itself would still clear it.
    inFlight_ = true;
    engine::NodeRef self(&node());
    CommHttpManager::Instance().checkAd(pending_->uuid, pending_->ecpm,
                                        [self, this](bool ok, std::optional<protocol::CheckAdInfo> data) {
                                            // The server's balance counts even when the dialog is gone.
                                            if (ok && data && data->isValid && data->user_info)
                                                CommDataManager::Instance().setCurrentMoney(data->user_info->money);
                                            // Comes after the balance is handed over, because
                                            // Opened reads it for the total and for the withdraw
                                            // test.
                                            if (self) OnAnswer(ok, std::move(data));
                                        },
                                        1);
}

// Three outcomes: a failed request keeps pending_ and may retry, a refused impression pays a small
// fixed reward, and a confirmed one pays the server's amount. The last two end the check, so the
// next one takes a new id.
void Panel_RedBag::OnAnswer(bool ok, std::optional<protocol::CheckAdInfo> data) {
    inFlight_ = false;
    DotManager& dot = DotManager::Instance();
    if (!ok || !data) {
        AndroidSend::showToast(kToastFailed);
        dot.sendEvent("red_cash_dialog_click_get_failed", DottingType::Tga, {{"reason", "http"}});
        loadVideo();
        // With kCheckRetries at 3, the first and second failures schedule another request and the
        // third does not. pending_ stays even then, so a tap can still repeat the check; a failure
        // after that starts no timer.
        if (pending_ && ++pending_->failures < kCheckRetries)
            if (engine::Engine* e = node().engine()) retryWait_ = e->after(node(), kRetrySeconds, [this] { openRedBag(); });
        return;
    }
    // Saved before the reset, as ecpmToCoin needs it below.
    const double ecpm = pending_ ? pending_->ecpm : 0;
    pending_.reset();
    WithDrawManager& wd = WithDrawManager::Instance();
    WithDrawInfo* info = WdData::Instance().info();
    if (!data->isValid) {
        if (!isShowRes) {
            isShowRes = true;
            if (info) info->reward_value = kOfflineTickets;
            wd.ecpmToCoin(0);
            // One hundredth of a unit. It is added to the local balance here, before Opened reads
            // it, whereas a confirmed check has already replaced the balance with the server's.
            const Decimal fallback = Decimal::fromUnits(Decimal::kScale / 100);
            CommDataManager::Instance().addCurrentMoney(fallback);
            Opened(fallback);
        }
        loadVideo();
        dot.sendEvent("red_cash_dialog_click_get_failed", DottingType::Tga, {{"reason", "isValid"}});
        return;
    }
    if (!isShowRes) {
        // Stored before Opened, which shows this ticket number on the envelope; data->money is the
        // separate cash amount that goes into the records.
        if (info) info->reward_value = data->red_envelope_val;
        wd.ecpmToCoin(ecpm);
        Opened(data->money);
    }
    loadVideo();
}

// Expects the balance and reward_value to be up to date. The money argument is added to the
// records and reported, while the envelope's figure comes from reward_value, or is 100 tickets
// with index -1 when offline or without info.
void Panel_RedBag::Opened(Decimal money) {
    WithDrawInfo* info = WdData::Instance().info();
    if (offline() || !info) rewardInfo = {-1, Decimal::fromInt(kOfflineTickets)};
    else rewardInfo = {info->reward_count, Decimal::fromInt(info->reward_value)};
    const Decimal balance = CommDataManager::Instance().getCurrentMoney();
    if (mCurrentValue) mCurrentValue->setText(rewardInfo.money.format(0));
    if (mTotalValue) mTotalValue->setText("总金额:" + balance.format(2) + "元");
    UserNetInfo record = UserNetData::Instance().getUserNetInfo();
    record.rewardIndex += 1;
    record.totalMoney += money;
    UserNetData::Instance().saveUserInfo(record);
    GameDataManager::Instance().addMoney(money);
    DotManager::Instance().sendEvent("red_cash_dialog_click_get", DottingType::Tga,
                                     {{"red_packet_ID", rewardInfo.index},
                                      {"red_packet_value", money.toDouble()},
                                      {"packet_location", PacketLocation()},
                                      {"red_ticket_number", rewardInfo.money.toDouble()}});

    bool withdraw;
    // Kind 2 offers the withdrawal whatever the balance. The offline and null tests come before
    // the tiers are read from info.
    if (mRedBagType == RedBag_Wd) withdraw = true;
    else if (offline() || !info) withdraw = false;
    else withdraw = RedBagOffersWithdraw(info->leave_num, balance);
    show(mOpenAd, withdraw);
    show(mWithDrawClose, withdraw);
    show(mOpenGet, !withdraw);
    show(mRedLock, false);
    show(mRedOpen, true);

    // A second count, of opened envelopes rather than shown dialogs, with its own setting; it too
    // is taken back when no ad is ready.
    ++DataConstant::NUMBER_RED_OPEN_NUM;
    const int every = CommHttpDataManager::Instance().getCommConfig().complete_inter_show;
    if (RedBagAdDue(DataConstant::NUMBER_RED_OPEN_NUM, every)) {
        AdManager& ads = AdManager::Instance();
        if (ads.hasNewInterAd()) ads.showNewInterstitialAd([](const std::string&) {}, adloc::InterNewRedOpen);
        else --DataConstant::NUMBER_RED_OPEN_NUM;
    }
    if (mFrom == kFromFlyRed && FlyRed::instacne) FlyRed::instacne->resetTime();
}

// Counts the give-up first, so the current one takes part in the rule: with
// red_close_show_inter_number at 2, the second and fourth are due. Unlike the other two counts it
// is not taken back when no ad is ready, so a missed turn waits for the next multiple. When an ad
// is shown, closing is left to its callback.
void Panel_RedBag::GiveUp() {
    CommDataManager::Instance().addGiveUpNum();
    DotManager& dot = DotManager::Instance();
    dot.sendEvent("redpack_dialog_click_giveup", DottingType::Af);
    dot.sendEvent("red_cash_dialog_click_giveup", DottingType::Tga, {{"packet_location", PacketLocation()}});
    const CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    AdManager& ads = AdManager::Instance();
    if (config.ad_show && RedBagAdDue(CommDataManager::Instance().getGiveUpNum(), config.red_close_show_inter_number) &&
        ads.hasInterAd()) {
        engine::NodeRef self(&node());
        ads.showInterstitialAd(
            [self, this](const std::string&) {
                if (self) Close();
            },
            adloc::GiveUpRed);
        return;
    }
    Close();
}

void Panel_RedBag::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& name = target.name();
    if (name == "Btn_Open") {
        openBag();
    } else if (name == "Btn_Normal_Close") {
        GiveUp();
    } else if (name == "Btn_Open_Close" || name == "Btn_With_Draw_Close") {
        // Sent before Close, which may destroy this panel, the sender of the message.
        MsgDispatcher::SendMsg(this, msg::EventFlyMoney, {});
        Close();
    } else if (name == "Btn_With_Draw") {
        // Kind 2 shows this button offline too; the tap then just closes the dialog without
        // opening the withdraw panel.
        if (!offline()) PM::Instance().appendPanel(PanelName::Panel_WithDraw, {1});
        MsgDispatcher::SendMsg(this, msg::EventFlyMoney, {});
        Close();
    } else if (name == "Btn_New_Get") {
        // Credits nothing: the tickets are picked by the same rule as in ShowView and serve the
        // event, along with their value in money.
        WithDrawInfo* info = WdData::Instance().info();
        const int tickets = offline() || !info ? kOfflineTickets : info->reward_value;
        DotManager& dot = DotManager::Instance();
        dot.sendEvent("red_cash_dialog_click_get", DottingType::Tga,
                      {{"red_packet_ID", 0},
                       {"red_packet_value", protocol::rewards::coinToMoney(tickets).toDouble()},
                       {"red_ticket_number", tickets}});
        dot.sendEvent("redpack_first_dialog_get", DottingType::Af);
        MsgDispatcher::SendMsg(this, msg::EventFlyMoney, {});
        PM::Instance().appendPanel(PanelName::Panel_WithDraw, {1});
        dot.sendEvent("red_cash_first_click_open", DottingType::Tga);
        Close();
    } else if (name == "Btn_Close") {
        // Leaves without the give-up count, its events or its interstitial.
        Close();
    }
}

// The flag is set first, so a repeated call does nothing and later taps or retries stop at their
// own closed_ test. A check already sent is not withdrawn, and its balance is still taken over.
void Panel_RedBag::Close() {
    if (closed_) return;
    closed_ = true;
    giveUpWait_.cancel();
    retryWait_.cancel();
    AdManager::Instance().removeNativeAd();
    MsgDispatcher::SendMsg(this, msg::UpdateMoney, {});
    // Last: the framework's close may destroy the panel at once.
    PanelBase::Close();
}

// Covers a panel destroyed without Close: both waits hold this and must not fire afterwards.
void Panel_RedBag::onDestroy() {
    giveUpWait_.cancel();
    retryWait_.cancel();
    PanelBase::onDestroy();
}
