/*
 * Runs the cash-out panel: the amounts on offer, the history, the bound account and the course of
 * an application; a second, small panel only closes or shows a rewarded ad. An application passes
 * through apply, an optional risk check, wdCheck and onApplyAnswer, and the button's Load node
 * marks it as running until restoreButton. loadHis fetches the history and then lets
 * setWdCondition recount and redraw the amounts, whose data lives in WdData. Answers find the
 * panel again through a NodeRef, because it may be closed by then.
 */
#include "game/cashout/Panel_WithDraw.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/DateText.h"
#include "game/data/MainData.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PM.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/LoginManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/ChannelMa.h"
#include "protocol/Envelope.h"
#include "protocol/JsonFields.h"

namespace {
constexpr std::string_view kPanelWithDrawTag = "Panel_WithDraw";
constexpr engine::Color kSelected = engine::Color::rgba8(0xFF, 0xFF, 0xFF);
constexpr engine::Color kNormal = engine::Color::rgba8(0xDA, 0x7C, 0x51);
constexpr engine::Color kOutline = engine::Color::rgba8(0xB8, 0x4A, 0x1E);

template <class T>
T* comp(engine::Node* root, std::string_view path) {
    // A null root, a missing node and a missing component all give null, so callers have a single
    // pointer to test.
    engine::Node* n = root ? root->find(path) : nullptr;
    return n ? n->getComponent<T>() : nullptr;
}

const SysConfig& Row() {
    const MainData* m = MainData::Instance();
    return SysConfig::GetOrFallback(static_cast<int>(m ? m->packageType : PackageType::defaul));
}

int wdIndex() { return UserNetData::Instance().getUserNetInfo().wdIndex; }

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
}
}  // namespace

// ---- tier items ----

engine::ui::Toggle* WdToggleItem::toggle() const {
    // Looked up from the node reference on each call, so an item whose node is destroyed gives
    // null and not a stale pointer.
    engine::Node* n = node.get();
    return n ? n->getComponent<engine::ui::Toggle>() : nullptr;
}

void WdToggleItem::show() {
    engine::Node* n = node.get();
    if (!n) return;
    if (auto* label = comp<engine::ui::Text>(n, "Label")) label->setText(WdRules::AmountText(leave.money) + "元");
    // The badge decides two things: whether the mark is shown and whether the item can be chosen.
    // A count for which Badge gives nothing leaves the amount visible but not selectable.
    const auto badge = WdRules::Badge(leave.count);
    if (engine::Node* b = n->find("Image")) b->setActive(badge.has_value());
    if (badge)
        if (auto* num = comp<engine::ui::Text>(n, "Image/num")) num->setText(*badge);
    if (auto* t = toggle()) t->setInteractable(badge.has_value());
}

// Changes only the look of the label; the toggle's own state is set by the callers, which must
// keep the two in step.
void WdToggleItem::setSelected(bool on) {
    auto* label = comp<engine::ui::Text>(node.get(), "Label");
    if (!label) return;
    label->setColor(on ? kSelected : kNormal);
    if (on) label->setOutline(kOutline, {2, 2});
    else label->clearOutline();
}

// The skin's own WdToggleItem becomes the template and stays hidden, which is why updateValue has
// to activate each clone.
WdToggleItemContainer::WdToggleItemContainer(engine::Node* root) : root_(root) {
    if (!root) return;
    if (engine::Node* t = root->find("WdToggleItem")) {
        template_ = t;
        t->setActive(false);
    }
}

// Rebuilds one item per entry and returns the sorted list, which the caller must store, because an
// item's position serves as an index into it. Sorting comes before the early return, so the result
// is in order even when the skin has no container or template.
std::vector<LeaveCount> WdToggleItemContainer::updateValue(std::vector<LeaveCount> leave) {
    WdRules::SortLeave(leave);
    for (WdToggleItem& item : items_)
        if (engine::Node* n = item.node.get()) n->destroy();
    items_.clear();
    engine::Node* root = root_.get();
    engine::Node* tpl = template_.get();
    if (!root || !tpl) return leave;
    // Items sit in a grid of three per row, top-down.
    const float dx = 280, dy = 190;
    for (std::size_t i = 0; i < leave.size(); ++i) {
        auto clone = tpl->clone();
        clone->setName(std::to_string(i + 1));
        engine::Node& n = root->addChild(std::move(clone));
        if (auto* r = n.getComponent<engine::ui::RectTransform>()) {
            const int col = int(i % 3), row = int(i / 3);
            // The fifth entry (i = 4) falls in column 1, row 1: x = (1 - 1) * 280 = 0 and y = 95 -
            // 190 = -95. The first row has y = 95 and x = -280, 0 and 280.
            r->setAnchoredPosition({(col - 1) * dx, 95 - row * dy});
        }
        WdToggleItem item{&n, leave[i]};
        if (auto* t = item.toggle()) t->setIsOnWithoutNotify(false);
        item.show();
        n.setActive(true);
        items_.push_back(item);
    }
    // The toggle and the label follow the same index. If FirstOpen gives one that matches no item,
    // nothing is marked.
    const int first = WdRules::FirstOpen(leave);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (auto* t = items_[i].toggle()) t->setIsOnWithoutNotify(int(i) == first);
        items_[i].setSelected(int(i) == first);
    }
    return leave;
}

// ---- history rows ----

const char* HisContainer::StateImage(int status) {
    // Every status other than 2 and 1 counts as failed, unknown values included. StateText makes
    // the same split, so picture and text agree; a new status has to be added in both.
    if (status == 2) return "Texture/Ui/wd_success";
    if (status == 1) return "Texture/Ui/wd_ing";
    return "Texture/Ui/wd_fail";
}

HisContainer::StateLabel HisContainer::StateText(int status) {
    if (status == 2) return {"已到账", engine::Color::rgba8(0x4C, 0xAF, 0x50)};
    if (status == 1) return {"审核中", engine::Color::rgba8(0xF5, 0xA6, 0x23)};
    return {"提现失败", engine::Color::rgba8(0xE5, 0x48, 0x3E)};
}

std::string HisContainer::MoneyText(Decimal amount) { return "-" + WdRules::AmountText(amount) + "元"; }

// The seconds are added to the clock's epoch and turned into local time. Month, day, hour and
// minute are padded to two digits, so 5 March 2024, 9:07 local time, reads 2024/03/05 09:07.
std::string HisContainer::TimeText(int64_t unixSeconds) {
    const auto l = TimeUtils::ToLocal(TimeUtils::DateTime{} + std::chrono::seconds(unixSeconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", l.year, l.month, l.day, l.hour, l.minute);
    return buf;
}

// Rows are kept between calls and only the missing ones are created, so a refreshed history
// rewrites the texts without building the list again.
void HisContainer::fill(const std::vector<WdLvResponseBen>& list) {
    engine::Node* root = root_.get();
    if (!root) return;
    while (rows_.size() < list.size()) {
        std::shared_ptr<engine::Prefab> prefab = ResourceMgr::GetInstance().Load<engine::Prefab>("Prefabs/HisItem", true);
        if (!prefab) {
            engine::Log::error(kPanelWithDrawTag, "no history row template (Prefabs/HisItem)");
            // Leaving here also protects the loop below, which indexes rows_ up to the length of
            // the list and needs a row for each entry.
            return;
        }
        engine::Node& row = root->addChild(prefab->instantiate());
        // Rows hang from the top of the scrolled content, one below the other.
        if (auto* r = row.getComponent<engine::ui::RectTransform>()) {
            r->setAnchors({0.5f, 1}, {0.5f, 1});
            // rows_.size() is the new row's own index, because the row is added to rows_ only
            // afterwards. With a pitch of 100 the third row would lie at -50 - 2 * 100 = -250.
            r->setAnchoredPosition({0, -kRowPitch / 2 - float(rows_.size()) * kRowPitch});
        }
        rows_.emplace_back(&row);
    }
    // The content grows with the rows so the list scrolls instead of spilling over the pop-up.
    if (auto* content = root->getComponent<engine::ui::RectTransform>()) {
        const float height = float(rows_.size()) * kRowPitch;
        // The height only grows, so a content area that the skin made taller than the rows need
        // keeps its size.
        if (height > content->sizeDelta().y) content->setSizeDelta({content->sizeDelta().x, height});
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
        engine::Node* row = rows_[k].get();
        // A row whose node is gone keeps its slot, so the other entries still land in their own
        // rows.
        if (!row) continue;
        const WdLvResponseBen& e = list[k];
        if (auto* m = comp<engine::ui::Text>(row, "Image/HisMoney")) m->setText(MoneyText(e.withdraw_value));
        if (auto* t = comp<engine::ui::Text>(row, "Image/HisTime")) t->setText(TimeText(e.created_at));
        if (auto* s = comp<engine::ui::Image>(row, "Image/StateImg")) {
            if (auto sprite = ResourceMgr::GetInstance().Load<engine::Sprite>(StateImage(e.status), true)) {
                s->setSprite(*sprite);
                s->setNativeSize();
            }
        }
        if (auto* t = comp<engine::ui::Text>(row, "Image/StateText")) {
            const StateLabel label = StateText(e.status);
            t->setText(label.text);
            t->setColor(label.color);
        }
    }
}

// ---- the panel ----

void Panel_WithDraw::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_WithDraw);
}

void Panel_WithDraw::DynamicMembers(DynamicLoad& d) {
    d.bind("DescValue", mDescValue);
    d.bind("TotalMoney", mTotalMoney);
    d.bind("WdTitleText", mWdTitleText);
    d.bind("Error", mError);
    d.bind("WxName", mWxName);
    d.bind("Btn_wxLogin", mBtnWxLogin);
    d.bind("WxInfo", mWxInfo);
    d.bind("WxHead", mWxHead);
    d.bind("Tip", mTip);
    d.bind("UserId", mUserId);
    d.bind("Btn_wd", mBtnWd);
    d.bind("Shou", mShou);
    d.bind("His", mHis);
    d.bind("HisContent", mHisContent);
    d.bind("ConfigState", mConfigState);
}

// The bean is dereferenced as soon as info() is not null, so a configuration must be there
// whenever info() is. setWdCondition and wdCheck read either one only after this test.
bool Panel_WithDraw::configReady() const {
    WdData& data = WdData::Instance();
    return data.info() != nullptr && !data.wdConfigInfoBean->money_level.empty();
}

// Can run again on the same panel: the containers and the message handler are guarded and set up
// once, while texts and visibility are written each time.
void Panel_WithDraw::OnInit(const ParamList& args) {
    PanelBase::OnInit(args);
    // Without an int as the first parameter the origin counts as 0; only 1 shows the Shou node and
    // sends first_withdraw_show.
    comFrom = args.is<int>(0) ? args.get<int>(0) : 0;
    engine::Node* s = skin();
    if (s && !tiers_.root()) {
        tiers_ = WdToggleItemContainer(s->findInChildren("WdToggleItemContainer"));
        his_ = HisContainer(mHisContent);
    }
    if (!listening_) {
        listening_ = true;
        MsgDispatcher::RegisterMsg(this, msg::UpdateMoney, [this](const ParamList&) {
            showMoney();
            setWdCondition();
            loadHis();
            // Both values are needed to start the offer countdown again: isOpenWaitTime blocks
            // fixedUpdate after an offer, and waitTime is below zero by then.
            isOpenWaitTime = false;
            waitTime = kOfferSeconds;
        });
    }
    const WithDrawInfo* info = WdData::Instance().info();
    if (mDescValue)
        mDescValue->setText(info && info->loginDay > 1 ? "观看广告下载并体验广告产品<color='#F7E364'>增加提现进度</color>" : "");
    showMoney();
    if (mUserId) mUserId->setText("ID:" + std::to_string(CommHttpDataManager::Instance().getUserInfo().ID));
    if (mShou) mShou->setActive(comFrom == 1);
    if (mError) mError->setActive(false);
    if (mTip) mTip->setActive(false);
    if (mHis) mHis->setActive(false);
    if (mBtnWd) {
        if (engine::Node* l = mBtnWd->find("Load")) l->setActive(false);
        if (engine::Node* t = mBtnWd->find("Text")) t->setActive(true);
    }
    showLogin();
    setWdCondition();
    loadHis();
}

void Panel_WithDraw::OnShowed() {
    PanelBase::OnShowed();
    if (comFrom == 1) DotManager::Instance().sendEvent("first_withdraw_show", DottingType::Tga);
    DotManager::Instance().sendEvent("withdraw_page_show", DottingType::Tga);
    // Registered once however often the panel is shown.
    if (!loginListening_) {
        loginListening_ = true;
        // A bind may move this device onto another account: its id and balance show too.
        MsgDispatcher::RegisterMsg(this, msg::EventLogin, [this](const ParamList&) {
            showMoney();
            if (mUserId) mUserId->setText("ID:" + std::to_string(CommHttpDataManager::Instance().getUserInfo().ID));
            showLogin();
        });
    }
}

// Both handlers capture this, so they must be cancelled before the panel goes; a later message
// would otherwise run on a destroyed object.
void Panel_WithDraw::onDestroy() {
    MsgDispatcher::CancelLogicMsg(this, msg::UpdateMoney, true);
    MsgDispatcher::CancelLogicMsg(this, msg::EventLogin, true);
    PanelBase::onDestroy();
}

void Panel_WithDraw::showMoney() {
    if (mTotalMoney) mTotalMoney->setText(CommDataManager::Instance().getCurrentMoney().format(2));
}

// A non-empty openid is what counts as bound. It swaps the login button for the account's name and
// picture and fetches the history anew, since the account may have changed.
void Panel_WithDraw::showLogin() {
    const CommLoginResponse user = CommHttpDataManager::Instance().getUserInfo();
    const bool bound = !user.openid.empty();
    if (mBtnWxLogin) mBtnWxLogin->setActive(!bound);
    if (mWxInfo) mWxInfo->setActive(bound);
    if (!bound) return;
    if (mWxName) mWxName->setText(user.name);
    LoginManager::Instance().loadImage(user.avatar_url, mWxHead);
    loadHis();
}

// Redraws the amounts on opening, after a balance change, a history answer, a retried
// configuration and a successful application. Without a configuration it empties the list, hides
// the title and shows ConfigState instead.
void Panel_WithDraw::setWdCondition() {
    const bool ready = configReady();
    if (mConfigState) mConfigState->setActive(!ready);
    if (!ready) {
        tiers_.updateValue({});
        if (mWdTitleText) {
            mWdTitleText->setText("");
            if (engine::Node* p = mWdTitleText->node().parent()) p->setActive(false);
        }
        return;
    }
    WdData& data = WdData::Instance();
    WithDrawInfo& info = *data.info();
    // The flag is set only when loadHis has brought a history, so a redraw for another reason does
    // not recount the same list.
    if (isNeedRefresh) {
        WithDrawManager::Instance().recountFromHistory(hisList);
        isNeedRefresh = false;
    }
    // The stored list keeps the sorted order, so positions match the tiers the checks read.
    info.leave_num = tiers_.updateValue(info.leave_num);
    if (mWdTitleText) {
        const bool groupA = ChannelMa::Instance().getTestType() == "A";
        if (engine::Node* p = mWdTitleText->node().parent()) p->setActive(groupA);
        // In group A the text depends on the amounts left: with one used up it says that amounts
        // come back the next day, otherwise that a sufficient balance is enough. Other groups get
        // an empty, hidden title.
        mWdTitleText->setText(!groupA ? "" : WdRules::AnyUsedUp(info.leave_num) ? "次日提现金额可恢复" : "余额足够即可提现，每日不限次数");
    }
    // updateValue has marked the item of this same index, and wdCheck applies for selectIndex, so
    // the marked amount and the one applied for agree.
    selectIndex = WdRules::FirstOpen(info.leave_num);
    for (WdToggleItem& item : tiers_.items()) {
        engine::ui::Toggle* t = item.toggle();
        if (!t) continue;
        // updateValue names the items from 1, so the item called 3 stands for index 2. stoi throws
        // on a name that is not a number, so the naming there must not change alone.
        const int index = std::stoi(item.node->name()) - 1;
        // The items were created anew by updateValue just above, so adding a listener on every
        // redraw does not pile them up. It keeps the node reference and not the item, because the
        // item vector is rebuilt each time.
        t->onValueChanged.add([this, index, ref = item.node](bool on) {
            for (WdToggleItem& other : tiers_.items()) {
                if (!(other.node == ref)) continue;
                other.setSelected(on);
            }
            // Switching off only changes the look; selectIndex moves when an item is switched on.
            if (!on) return;
            selectIndex = index;
            for (WdToggleItem& other : tiers_.items()) {
                if (other.node == ref) continue;
                // Set without notifying, because a notification would run this handler again for
                // each of the other items.
                if (auto* ot = other.toggle()) ot->setIsOnWithoutNotify(false);
                other.setSelected(false);
            }
        });
    }
}

// Fetches the history in the background; the panel keeps showing the present rows and amounts
// until the answer comes. An answer without a list changes nothing.
void Panel_WithDraw::loadHis() {
    WithDrawManager::Instance().getWithDrawList([ref = engine::NodeRef(&node())](auto list) {
        engine::Node* n = ref.get();
        auto* self = n ? n->getComponent<Panel_WithDraw>() : nullptr;
        if (!self || !list) return;
        self->hisList = std::move(*list);
        self->his_.fill(self->hisList);
        // hisList and this flag must be set before setWdCondition, which recounts the remaining
        // uses from the list only when the flag is on.
        self->isNeedRefresh = true;
        self->setWdCondition();
    });
}

void Panel_WithDraw::toast(const std::string& text) { AndroidSend::showToast(text); }

void Panel_WithDraw::restoreButton() {
    if (!mBtnWd) return;
    if (engine::Node* l = mBtnWd->find("Load")) l->setActive(false);
    if (engine::Node* t = mBtnWd->find("Text")) t->setActive(true);
}

void Panel_WithDraw::apply() {
    engine::Node* load = mBtnWd ? mBtnWd->find("Load") : nullptr;
    // The visible Load node is the busy mark: a press while it shows gives a message and starts no
    // second application.
    if (load && load->activeSelf()) {
        toast(kSubmitting);
        return;
    }
    // Tested before the button takes on its busy look, so this return has nothing to restore.
    if (CommHttpDataManager::Instance().isBlackUser()) {
        if (mError) mError->setActive(true);
        return;
    }
    if (load) load->setActive(true);
    if (engine::Node* t = mBtnWd ? mBtnWd->find("Text") : nullptr) t->setActive(false);
    const std::string token = AndroidSend::getALiYunSession();
    // The risk check runs only with a session token and a RiskCheck hook; if either is missing,
    // the application goes straight on to wdCheck.
    if (token.empty() || !RiskCheck) return wdCheck();
    RiskCheck(token, "location_wd_" + std::to_string(wdIndex()), [ref = engine::NodeRef(&node())](bool ok) {
        engine::Node* n = ref.get();
        auto* self = n ? n->getComponent<Panel_WithDraw>() : nullptr;
        if (!self) return;
        // A passed check continues the application with the button still busy. A refusal ends it
        // here, before any withdrawal request is sent.
        if (ok) return self->wdCheck();
        self->restoreButton();
        if (self->mError) self->mError->setActive(true);
    });
}

// Tests the bound account, then the configuration, then the rules for the chosen amount. The
// button is busy on entry, so each early return must call restoreButton; otherwise apply would
// turn away every later press.
void Panel_WithDraw::wdCheck() {
    if (CommHttpDataManager::Instance().getUserInfo().openid.empty()) {
        // The application is dropped and not resumed after the login: the EventLogin handler only
        // refreshes the display, so the player has to press again.
        AndroidSend::loginWx();
        restoreButton();
        return;
    }
    if (!configReady()) {
        toast(kLoading);
        restoreButton();
        return;
    }
    const WdConfigInfoBean& config = *WdData::Instance().wdConfigInfoBean;
    const WithDrawInfo& info = *WdData::Instance().info();
    if (auto refusal = WdRules::CheckApplication(CommDataManager::Instance().getCurrentMoney(), config, info, selectIndex)) {
        toast(*refusal);
        restoreButton();
        return;
    }
    // The index comes from the order of leave_num, so money_level must be in the same order.
    // CheckApplication has to turn away an index outside the list, because none is tested here.
    const Decimal amount = config.money_level[std::size_t(selectIndex)].money;
    const std::string name = WdRules::AmountText(amount) + "_" + std::to_string(wdIndex());
    DotManager::Instance().sendEvent("cashpage_click_apply", DottingType::Tga,
                                     {{"withdraw_name_new", name}, {"Cash_amount", jsonfields::number(amount)}});
    // The amount is copied into the callback, so the answer is booked for what was asked even if
    // the player picks another item meanwhile.
    WithDrawManager::Instance().requestCache(
        amount,
        [ref = engine::NodeRef(&node()), amount](bool ok, std::string msg) {
            engine::Node* n = ref.get();
            if (auto* self = n ? n->getComponent<Panel_WithDraw>() : nullptr) self->onApplyAnswer(amount, ok, msg);
        },
        1);
}

// Both outcomes are reported, but only a success changes the play record and the balance. The
// index and the same-day number are taken first, so the events carry the values from before this
// application is booked.
void Panel_WithDraw::onApplyAnswer(Decimal amount, bool success, const std::string& msg) {
    const int n = WdRules::SameDayNumber(hisList, amount, WithDrawManager::Instance().spKey);
    const int index = wdIndex();
    const std::string name = WdRules::AmountText(amount) + "_" + std::to_string(index);
    // Amount and count are joined without a separator, unlike name: an amount text of 10 and n = 2
    // give "102".
    const std::string number = WdRules::AmountText(amount) + std::to_string(n);
    const int64_t now = nowSeconds();
    DotManager& dot = DotManager::Instance();
    if (success) {
        // Btn_Close reads this flag to decide whether an interstitial comes before closing.
        isWdSuccess = true;
        WithDrawManager::Instance().addWdNum();
        if (mShou) mShou->setActive(false);
        dot.userSet("withdraw", 1);
        dot.userAdd("withdraw_count", 1);
        dot.userAdd("withdraw_cash", jsonfields::number(amount));
        dot.UserSetOnce("withdraw_first_time", now);
        dot.sendEvent("withdraw_success", DottingType::Tga,
                      {{"withdraw_name_new", name},
                       {"Cash_amount", jsonfields::number(amount)},
                       {"withdraw_id", index},
                       {"withdraw_number", number},
                       {"withdraw_number_time", now}});
        dot.sendEvent("new_withdraw_success", DottingType::Af,
                      {{"withdraw_id", index},
                       {"withdraw_name_new", name},
                       {"withdraw_type", "normal"},
                       {"withdraw_number", number},
                       {"cash_amount", jsonfields::number(amount)},
                       {"af_revenue", jsonfields::number(-amount)},
                       {"af_currency", "CNY"}});
        // Only the indexes 1, 3 and 5 send this event, and the second one goes out only when the
        // player's creation day is today.
        if (index == 1 || index == 3 || index == 5) {
            dot.sendEvent("newwithdrow_over" + std::to_string(index), DottingType::Af);
            if (DataManager::CreateDay() == DateText::Today())
                dot.sendEvent("DNU_newwithdrow_over" + std::to_string(index), DottingType::Af);
        }
        // The changes are made on a copy and take effect together with saveUserInfo; without that
        // call they would be lost.
        UserNetInfo play = UserNetData::Instance().getUserNetInfo();
        // Exactly 100 is a case of its own: it sets has100 and restarts rewardIndex but leaves
        // adCount, which any other amount sets back to 0.
        if (amount == Decimal::fromInt(100)) {
            play.has100 = true;
            play.rewardIndex = 0;
        } else {
            play.adCount = 0;
        }
        // Raised after the events were built: an application reported with index 1 leaves 2 behind
        // for the next one.
        play.wdIndex += 1;
        play.withDrawCount += amount;
        UserNetData::Instance().saveUserInfo(play);
        // The server took the amount from its wallet; the local balance follows what was asked.
        CommDataManager::Instance().addCurrentMoney(-amount);
        // Sent after the balance was reduced, so a listener that reads it on this message gets the
        // new amount.
        MsgDispatcher::SendMsg(this, msg::EventRefreshMoney, {});
        MsgDispatcher::SendMsg(this, msg::EventRefreshLevePro, {});
        showMoney();
        setWdCondition();
        loadHis();
        toast(kSuccess);
    } else {
        dot.sendEvent("withdraw_failed", DottingType::Tga,
                      {{"withdraw_name_new", name},
                       {"Cash_amount", jsonfields::number(amount)},
                       {"withdraw_id", index},
                       {"withdraw_number_time", now},
                       {"withdraw_number", number},
                       {"Fail_cause", msg}});
        toast(std::string(kFailPrefix) + msg);
    }
    // Reached on success and failure alike, which lets apply accept the next press.
    restoreButton();
}

void Panel_WithDraw::retryConfig() {
    // A chain that stops never calls back; the message stays and the button can be pressed again.
    if (auto* t = comp<engine::ui::Text>(mConfigState, "ConfigText")) t->setText(kLoading);
    WithDrawManager::Instance().getWdConfig([ref = engine::NodeRef(&node())] {
        engine::Node* n = ref.get();
        auto* self = n ? n->getComponent<Panel_WithDraw>() : nullptr;
        if (!self) return;
        // Redraws first so the amounts appear at once; the history then brings a second redraw
        // with recounted uses.
        self->setWdCondition();
        self->loadHis();
    });
}

void Panel_WithDraw::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& n = target.name();
    if (n == "Btn_Desc") {
        if (mTip) mTip->setActive(true);
    } else if (n == "Btn_xy_close") {
        if (mTip) mTip->setActive(false);
    } else if (n == "Btn_his") {
        if (mHis) mHis->setActive(true);
    } else if (n == "Btn_hide_his") {
        if (mHis) mHis->setActive(false);
    } else if (n == "Btn_Error_Close") {
        if (mError) mError->setActive(false);
    } else if (n == "Btn_Email") {
        if (mError) mError->setActive(false);
        engine::Engine* e = engine::Engine::current();
        const std::string product = e ? e->settings().get(setting::AppProductName) : std::string(setting::AppProductName.fallback);
        // The subject is joined from product, version, device id and user id, and escaped as a
        // whole, since a part may hold characters that have a meaning in a mailto address.
        const std::string subject = product + "-" + ChannelMa::appVersion() + "-" + AndroidSend::deviceUniqueId() + "-" +
                                    std::to_string(CommHttpDataManager::Instance().getUserInfo().ID);
        AndroidSend::openWeb("mailto:" + Row().email + "?subject=" + protocol::urlEscape(subject), "");
    } else if (n == "Btn_wxLogin") {
        AndroidSend::loginWx();
    } else if (n == "Btn_wd") {
        apply();
    } else if (n == "Btn_retry") {
        retryConfig();
    } else if (n == "Btn_Close") {
        // After a successful application an available interstitial comes first, and the panel
        // closes from its callback; in all other cases it closes at once.
        if (isWdSuccess && AdManager::Instance().hasNewInterAd()) {
            AdManager::Instance().showNewInterstitialAd(
                [ref = engine::NodeRef(&node())](const std::string&) {
                    engine::Node* nd = ref.get();
                    if (auto* self = nd ? nd->getComponent<Panel_WithDraw>() : nullptr) self->Close();
                },
                "location_inter_new_wd");
        } else {
            Close();
        }
    }
}

// Counts down to a single offer. isOpenWaitTime is set before offer runs, so the offer is not
// repeated on each following step; it is cleared by UpdateMoney or by the callback of an
// interstitial that offer showed.
void Panel_WithDraw::fixedUpdate(double dt) {
    waitTime -= float(dt);
    if (waitTime >= 0 || isOpenWaitTime) return;
    isOpenWaitTime = true;
    offer();
}

void Panel_WithDraw::offer() {
    if (CommHttpDataManager::Instance().isBlackUser() || !CommDataManager::Instance().isNormalUser()) return;
    engine::Engine* e = engine::Engine::current();
    const int draw = e ? e->random().range(0, 2) : 0;
    // A draw of 1 prefers an interstitial and falls back to the RedBag panel. Other draws, and a
    // run without an engine, go to that panel unless isMaxRv holds; that test does not apply to a
    // draw of 1.
    if (draw == 1) {
        if (AdManager::Instance().hasNewInterAd()) {
            AdManager::Instance().showNewInterstitialAd(
                [ref = engine::NodeRef(&node())](const std::string&) {
                    engine::Node* nd = ref.get();
                    if (auto* self = nd ? nd->getComponent<Panel_WithDraw>() : nullptr) {
                        self->isOpenWaitTime = false;
                        self->waitTime = kOfferSeconds;
                    }
                },
                "location_inter_new_wd");
        } else {
            PM::Instance().appendPanel(PanelName::Panel_RedBag, {3});
        }
        return;
    }
    if (CommHttpManager::Instance().isMaxRv()) return;
    PM::Instance().appendPanel(PanelName::Panel_RedBag, {3});
}

// ---- the small panel ----

void Panel_WD::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_WD);
}

void Panel_WD::OnInit(const ParamList& args) {
    PanelBase::OnInit(args);
    // The row template is loaded so the list could show rows; it shows none.
    ResourceMgr::GetInstance().Load<engine::Prefab>("Prefabs/WdItem", true);
}

void Panel_WD::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    const std::string& n = target.name();
    if (n == "Btn_Close") {
        Close();
    } else if (n == "Btn_video") {
        // Asked first, so a player without an available ad gets a message and not a button that
        // does nothing.
        if (!AdManager::Instance().hasRewardAd()) {
            AndroidSend::showToast("网络异常");
            return;
        }
        // The callback is empty, so this panel itself does nothing when the ad reports back.
        AdManager::Instance().showRewardAd([](const std::string&) {}, "location_new_wd");
    }
}
