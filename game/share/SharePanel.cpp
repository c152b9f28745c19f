/*
 * Runs the invitation screen: a grid of apprentice slots, a prize pool to open and a cumulative
 * reward to claim. SharePanel loads the apprentice list and hands it to the sections through the
 * callbacks onList, onPool and onLeiJi, which they set in start by way of SharePanel::instance.
 * Tapping a slot's bag records the coins taken in EarlierShareStore, and LeiJiItem computes its
 * progress from that same record. Coins are paid locally through DataManager, then the balance is
 * refreshed and the result pop-up shown.
 */
#include "game/share/SharePanel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/HttpSupport.h"
#include "game/net/LoginManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"
#include "game/share/EarlierShare.h"
#include "game/share/Share.h"
#include "game/share/SharePosters.h"

namespace {

constexpr const char* kSharePanelTag = "SharePanel";
// The column offset -1.5 in TuDiContainer::SetData is (4 - 1) / 2 and centres a row, so it has to
// change together with this number.
constexpr int kColumns = 4;
constexpr float kSlotWidth = 225, kSlotHeight = 252;

// An empty path means root itself. A null root, a missing node or a node without a Text is passed
// over, so a skin may lack a label.
void setTextAt(engine::Node* root, std::string_view path, const std::string& t) {
    engine::Node* n = root && !path.empty() ? root->find(path) : root;
    if (auto* x = n ? n->getComponent<engine::ui::Text>() : nullptr) x->setText(t);
}
void setActiveAt(engine::Node* root, std::string_view path, bool on) {
    if (engine::Node* n = root ? root->find(path) : nullptr) n->setActive(on);
}
// Adds a handler and does not replace one: calling it twice on the same node makes one tap run
// both. Call it once per node.
void onPress(engine::Node* n, std::function<void()> fn) {
    if (!n) return;
    auto* b = n->getComponent<engine::ui::Button>();
    if (!b) b = &n->addComponent<engine::ui::Button>();
    b->onClick.add(std::move(fn));
}
template <class T>
T& ensure(engine::Node& n) {
    if (T* c = n.getComponent<T>()) return *c;
    return n.addComponent<T>();
}
// The reward in its shortest form: "0.3", "1", "2".
std::string shortYuan(Decimal d) {
    std::string s = d.format(2);
    // Strips from the end while a dot is left: "0.30" becomes "0.3", and "10.00" goes through
    // "10." to "10", where the loop stops and the zero of the whole number survives.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        const bool dot = s.back() == '.';
        s.pop_back();
        if (dot) break;
    }
    return s;
}
// Ten thousand coins make one yuan, so 0.3 yuan gives 3000. Multiplying before dividing keeps the
// fraction that integer division would otherwise cut off.
int coinsOf(Decimal yuan) { return static_cast<int>(yuan.units() * 10000 / Decimal::kScale); }
std::string money2(float yuan) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(yuan));
    return buf;
}
// Updates this screen directly, if it is open, and sends the message for other listeners. Call it
// after the coins were added, since the balance is read at once.
void refreshBalance() {
    if (SharePanel* p = SharePanel::instance) p->refreshMoney();
    MsgDispatcher::SendMsg(nullptr, msg::EventRefreshMoney, {});
}
// Yields 0 for an empty key; SharePanel::awake fills the key from the login beforehand where it
// can.
int myUserId() { return std::atoi(ShareDataManager::getUserId().c_str()); }

}  // namespace

// ---- one slot

void TuDiItem::setText(std::string_view path, const std::string& t) { setTextAt(&node(), path, t); }

// If the sprite cannot be loaded, the picture already shown stays.
void TuDiItem::setHead(const std::string& sprite) {
    engine::Node* head = node().find("head");
    auto* img = head ? head->getComponent<engine::ui::Image>() : nullptr;
    engine::Engine* e = engine();
    if (!img || !e) return;
    if (auto s = e->resources().loadSprite(sprite)) img->setSprite(*s);
}

// Slots are reused between loads, so everything an apprentice left behind is cleared. The empty
// data is also what makes OnTap open the invitation pop-up.
void TuDiItem::SetEmpty() {
    data.reset();
    value = 0;
    setHead("share/fir_add");
    setText("name", "");
    setText("value", "点击邀请");
    setActiveAt(&node(), "Image/weijihuo", false);
    setActiveAt(&node(), "Image/redBag", false);
}

void TuDiItem::SetData(const protocol::DiscipleResponse& d) {
    data = d;
    engine::Engine* e = engine();
    // Worked out once and kept, because TodayValue takes the random source: the label, the bag and
    // the amount OnTap records must all be the same number.
    value = e ? EarlierShare::TodayValue(d.contribution_val, e->random()) : 0;
    // Set first as a placeholder, so a reused slot does not show the previous apprentice's face
    // while the avatar loads or when there is no address.
    setHead("share/1");
    if (!d.avatar_url.empty())
        if (engine::Node* head = node().find("head"))
            LoginManager::Instance().loadImage(d.avatar_url, head->getComponent<engine::ui::Image>());
    setText("name", d.name);
    setText("value", "今日贡献:<color='#D33F01'>" + std::to_string(value) + "</color>");
    setActiveAt(&node(), "Image/weijihuo", d.status == 1);
    const protocol::LocalData today = EarlierShareStore::getCurrentDayConsume();
    auto taken = std::find_if(today.list.begin(), today.list.end(),
                              [&](const protocol::LocalDataInfo& i) { return i.userId == d.uid; });
    // The bag returns only when today's value has passed what was already taken: after taking 300,
    // a value of 300 hides it and 450 shows it. With nothing taken yet, a value above 0 is enough.
    setActiveAt(&node(), "Image/redBag", taken != today.list.end() ? value > taken->coin : value > 0);
}

// An inactive bag means there is nothing to take, so hiding it also stops a second tap. The amount
// is stored before the flight starts, because the reward section reads the store when the bag
// lands.
void TuDiItem::OnTap() {
    SharePanel* panel = SharePanel::instance;
    if (!data) {
        if (panel) panel->openSharePop();
        return;
    }
    engine::Node* bag = node().find("Image/redBag");
    if (!bag || !bag->activeSelf()) return;
    EarlierShareStore::setTaken(data->uid, value);
    bag->setActive(false);
    if (panel) panel->flyToLeiJi(*bag);
}

// ---- the slots

engine::Node* TuDiContainer::Content() const {
    engine::Node* c = const_cast<engine::Node&>(node()).find("Viewport/Content");
    return c ? c : const_cast<engine::Node*>(&node());
}

// Relies on SharePanel::awake having set instance before it sees to the sections. Without an
// instance the container is never told of a list.
void TuDiContainer::start() {
    if (SharePanel* p = SharePanel::instance) p->onList = [this](const auto& list) { SetData(list); };
}

// Brings the grid in line with the list: missing slots are created, surplus ones hidden for reuse,
// and those past the last apprentice become invitations. SlotCount decides how many are shown.
void TuDiContainer::SetData(const std::vector<protocol::DiscipleResponse>& list) {
    engine::Node* content = Content();
    engine::Engine* e = engine();
    if (!content || !e) return;
    const int apprentices = static_cast<int>(list.size());
    const int count = EarlierShare::SlotCount(apprentices);
    while (static_cast<int>(content->childCount()) < count) {
        auto made = e->resources().instantiate(TuDiItem::kPrefab);
        if (!made) {
            engine::Log::error(kSharePanelTag, std::string("no template ") + TuDiItem::kPrefab);
            return;
        }
        engine::Node& slot = content->addChild(std::move(made));
        TuDiItem& item = ensure<TuDiItem>(slot);
        // Wired only when the slot is made; doing it in the layout loop below would add another
        // handler with each reload.
        onPress(&slot, [&item] { item.OnTap(); });
    }
    // Rounds up to whole rows: 9 slots give (9 + 3) / 4 = 3. The content height grows to fit them
    // but is never reduced.
    const int rows = (count + kColumns - 1) / kColumns;
    if (auto* rect = content->getComponent<engine::ui::RectTransform>())
        rect->setSizeDelta({rect->sizeDelta().x, std::max(rect->sizeDelta().y, rows * kSlotHeight)});
    const float top = rows * kSlotHeight / 2;
    for (int i = 0; i < static_cast<int>(content->childCount()); ++i) {
        engine::Node& slot = *content->child(static_cast<std::size_t>(i));
        slot.setActive(i < count);
        if (i >= count) continue;
        slot.setName(std::to_string(i));
        // Positions are measured from the centre of the content. With 3 rows top is 378, so the
        // rows sit at y 252, 0 and -252, and the columns at x -337.5, -112.5, 112.5 and 337.5.
        slot.setLocalPosition({(-1.5f + i % kColumns) * kSlotWidth, top - (i / kColumns + 0.5f) * kSlotHeight, 0});
        TuDiItem& item = ensure<TuDiItem>(slot);
        if (i < apprentices) item.SetData(list[static_cast<std::size_t>(i)]);
        else item.SetEmpty();
    }
    if (auto* scroll = node().getComponent<engine::ui::ScrollRect>()) scroll->setVertical(EarlierShare::SlotsScroll(apprentices));
}

// ---- the prize pool

void JiangChi::start() {
    if (SharePanel* p = SharePanel::instance) p->onPool = [this](const auto& d) { SetData(d); };
    onPress(node().find("Image/open"), [this] { OnOpen(); });
    // Shows the stored pool and zero openings until the list arrives.
    SetData(std::nullopt);
}

// An apprentice with status 2 is worth one opening, and status 3 counts as one already used.
// Statuses 1, 2, 2, 3 give all = 3 and remaining = 2, so all - remaining is the single used one.
// Other statuses do not count.
void JiangChi::SetData(const std::optional<protocol::DiscipleResponseContent>& d) {
    setTextAt(&node(), "pool", EarlierShareStore::prizePool().format(2));
    all = 0;
    openable.clear();
    if (d)
        for (const auto& a : d->list) {
            if (a.status == 2) openable.push_back(a.uid);
            if (a.status == 2 || a.status == 3) ++all;
        }
    remaining = static_cast<int>(openable.size());
    setTextAt(&node(), "count", "剩余次数:<color='#9B1F19'>" + std::to_string(remaining) + "</color>");
    pulse(remaining > 0);
}

void JiangChi::pulse(bool on) {
    engine::Node* open = node().find("Image/open");
    engine::Engine* e = engine();
    // Leaving when the state is unchanged keeps a reload from restarting a running animation.
    if (!open || !e || on == pulsing_) return;
    pulsing_ = on;
    e->tweens().kill(*open);
    // A killed tween can leave the button at a size between 1 and 1.12, so the scale is reset
    // before a new pulse starts or the button comes to rest.
    open->setLocalScale({1, 1, 1});
    if (on) e->tweens().scale(*open, 1.12f, 0.5).setLoops(engine::Tween::kInfinite, engine::LoopType::Yoyo);
}

void JiangChi::OnOpen() {
    if (remaining <= 0 || openable.empty()) {
        AndroidSend::showToast(kNone);
        return;
    }
    engine::Engine* e = engine();
    if (!e) return;
    // Must be computed before remaining is lowered, since the first argument is the number of
    // openings already used: with all 3 and remaining 2 it is 1, and the next opening passes 2.
    const int coins = EarlierShare::PrizeCoins(all - remaining, e->random());
    // This opening is spent at once: a second tap before the reload must not report the same
    // apprentice again.
    const int used = openable.front();
    openable.erase(openable.begin());
    --remaining;
    setTextAt(&node(), "count", "剩余次数:<color='#9B1F19'>" + std::to_string(remaining) + "</color>");
    pulse(remaining > 0);
    // The coins are paid without waiting for the server. The balance has to be updated before
    // openShareRes, which prints it.
    DataManager::addCoin(coins, -1);
    refreshBalance();
    if (SharePanel* p = SharePanel::instance) p->openShareRes(coins);
    EarlierShareStore::deletePrizePool(Decimal::fromInt(coins));
    setTextAt(&node(), "pool", EarlierShareStore::prizePool().format(2));
    // A successful report reloads the list, and with it the openings as the server counts them.
    // The screen may be closed by then, so instance is tested inside the callback. On failure the
    // local counts stay.
    ShareHttpManager::setContribution(used, myUserId(), [](bool ok) {
        if (ok && SharePanel::instance) SharePanel::instance->LoadData();
    });
}

// ---- the cumulative reward

void LeiJiItem::start() {
    if (SharePanel* p = SharePanel::instance) {
        p->onLeiJi = [this](const auto& d) { SetData(d); };
        p->onLeiJiRefresh = [this] { Refresh(); };
    }
    onPress(node().find("Btn_Claim"), [this] { OnClaim(); });
    Refresh();
}

// The server's number of claimed rewards overrides the stored one. Without data the stored number
// stays in use.
void LeiJiItem::SetData(const std::optional<protocol::DiscipleResponseContent>& d) {
    if (d) LocalStore::setInt(EarlierShareStore::kReceiveNum, d->receive_award_num);
    Refresh();
}

// Recomputes everything from the store, so it can be called at any time. The number of rewards
// received selects the target, and progress is what was taken today less deleteCoin: 1200 and 2300
// taken with 3000 deducted leave 500.
void LeiJiItem::Refresh() {
    const Decimal reward = EarlierShare::CumulativeReward(EarlierShareStore::receiveNum());
    target = coinsOf(reward);
    const protocol::LocalData today = EarlierShareStore::getCurrentDayConsume();
    int taken = 0;
    for (const auto& i : today.list) taken += i.coin;
    progress = taken - today.deleteCoin;
    setTextAt(&node(), "reward", shortYuan(reward) + "元");
    setTextAt(&node(), "progress", std::to_string(progress) + "/" + std::to_string(target));
    if (engine::Node* fill = node().find("bar/fill"))
        if (auto* img = fill->getComponent<engine::ui::Image>())
            img->setFillAmount(target > 0 ? std::clamp(static_cast<float>(progress) / target, 0.f, 1.f) : 0.f);
}

void LeiJiItem::OnClaim() {
    // Brings target and progress up to date first, so the decision does not rest on numbers from
    // an earlier display.
    Refresh();
    // The total has to exceed the target: with 3000 needed, 3000 is still refused and 3001 is
    // accepted.
    if (progress <= target) {
        AndroidSend::showToast(kTooLittle);
        return;
    }
    // Copied because the Refresh at the end moves target on to the next reward, while payment,
    // deduction and pop-up must use the amount just earned.
    const int coins = target;
    DataManager::addCoin(coins, -1);
    refreshBalance();
    EarlierShareStore::addReceiveNum();
    EarlierShareStore::addCurrentDayConsume(coins);
    if (SharePanel* p = SharePanel::instance) p->openShareRes(coins);
    Refresh();
    ShareManager::setReceiveNum();
}

// ---- the screen

SharePanel* SharePanel::Open(engine::Node& parent) {
    engine::Engine* e = engine::Engine::current();
    auto made = e ? e->resources().instantiate(kSkin) : nullptr;
    if (!made) {
        engine::Log::error(kSharePanelTag, std::string("no skin ") + kSkin);
        return nullptr;
    }
    engine::Node& root = parent.addChild(std::move(made));
    return &ensure<SharePanel>(root);
}

void SharePanel::awake() {
    // Set before the sections are looked up, because they reach the screen through it when they
    // start.
    instance = this;
    // The earlier interface names the player by its own keys; where it was never initialised
    // the login's ids stand in, or every request and the pop-up's link would name user 0.
    if (ShareDataManager::getUserId().empty()) {
        const CommLoginResponse me = CommHttpDataManager::Instance().getUserInfo();
        if (me.ID > 0) {
            ShareDataManager::setUserId(std::to_string(me.ID));
            ShareDataManager::setAppId(std::to_string(NetIdentity::serverAppID()));
        }
    }
    engine::Node& root = node();
    if (engine::Node* pop = root.find("SharePop")) {
        ensure<SharePop>(*pop);
        onPress(pop->find("BtnClose"), [pop] { pop->getComponent<SharePop>()->closePop(); });
        pop->setActive(false);
    }
    setActiveAt(&root, "ShareRes", false);
    setActiveAt(&root, "wrapBag", false);
    if (engine::Node* n = root.findInChildren("TuDiContainer")) ensure<TuDiContainer>(*n);
    if (engine::Node* n = root.findInChildren("JiangChi")) ensure<JiangChi>(*n);
    if (engine::Node* n = root.findInChildren("leiji")) ensure<LeiJiItem>(*n);
    for (const char* name : {"Btn_Close", "Btn_Invite", "Btn_WithDraw", "Btn_Ok"}) {
        // Copied into a string that the handler owns, so one onClick can serve all four buttons by
        // name.
        const std::string n = name;
        onPress(root.findInChildren(name), [this, n] { onClick(n); });
    }
}

void SharePanel::start() {
    refreshMoney();
    LoadData();
}

void SharePanel::onDestroy() {
    // A newer screen may already have put itself in instance, and closing the older one must not
    // clear that.
    if (instance == this) instance = nullptr;
}

void SharePanel::refreshMoney() { setTextAt(&node(), "head/Image/leaveMoney", money2(DataManager::getCurrentMoney())); }

// Also used to reload after a prize opening. The request can outlive the screen, so the callback
// holds a node reference and tests it instead of using this.
void SharePanel::LoadData() {
    engine::NodeRef self = &node();
    ShareHttpManager::getDiscipleList([self](std::optional<protocol::DiscipleResponseContent> d, bool ok) {
        SharePanel* panel = self ? self->getComponent<SharePanel>() : nullptr;
        if (!panel) return;
        if (!ok) {
            engine::Log::warn(kSharePanelTag, "the apprentices could not be loaded; the screen closes");
            panel->node().setActive(false);
            return;
        }
        const std::vector<protocol::DiscipleResponse> list = d ? d->list : std::vector<protocol::DiscipleResponse>{};
        // Reports one event for each apprentice beyond the highest number seen so far: 3 known and
        // 5 in the list send two. The new number is stored first, so the next load does not report
        // them again; a shorter list leaves it alone.
        const int known = DataManager::ShareCount();
        if (static_cast<int>(list.size()) > known) {
            DataManager::ShareCount(static_cast<int>(list.size()));
            for (int i = known; i < static_cast<int>(list.size()); ++i)
                DotManager::Instance().sendEvent("share_friend_success", DottingType::Tga);
        }
        if (panel->onList) panel->onList(list);
        if (panel->onPool) panel->onPool(d);
        if (panel->onLeiJi) panel->onLeiJi(d);
    });
}

void SharePanel::openSharePop() {
    // As a dialog does: the pop-up covers the screen the banner sits on.
    try {
        if (PanelBase::links().removeBanner) PanelBase::links().removeBanner();
    } catch (const std::exception& e) {
        // A failing banner removal is logged and the pop-up still opens.
        engine::Log::warn(kSharePanelTag, std::string("removeBanner failed: ") + e.what());
    }
    DotManager::Instance().sendEvent("share_invite_click", DottingType::Tga);
    setActiveAt(&node(), "SharePop", true);
}

void SharePanel::openWithDraw() { PanelMgr::Instance().ShowPanel(PanelName::Panel_WithDraw); }

// Expects the coins to be added already, since it shows the balance as it is now. A missing label
// is skipped by setTextAt, which accepts a null root.
void SharePanel::openShareRes(int coin) {
    engine::Node* res = node().find("ShareRes");
    if (!res) return;
    const float balance = DataManager::getCurrentMoney();
    setTextAt(res->findInChildren("reward"), "", std::to_string(coin));
    setTextAt(res->findInChildren("rewardDesc"), "", "当前余额：" + std::to_string(DataManager::getCoin()) + "金币≈" + money2(balance) + "元");
    res->setActive(true);
}

void SharePanel::closeShareRes() {
    setActiveAt(&node(), "ShareRes", false);
    AdManager::Instance().removeNativeAd();
}

void SharePanel::flyToLeiJi(engine::Node& from) {
    engine::Node* bag = node().find("wrapBag");
    engine::Node* leiji = node().findInChildren("leiji");
    engine::Engine* e = engine();
    // Without the parts for the animation the reward is refreshed at once, so the coins just taken
    // still show up in the progress.
    if (!bag || !leiji || !e) {
        if (onLeiJiRefresh) onLeiJiRefresh();
        return;
    }
    bag->setPosition(from.position());
    bag->setActive(true);
    engine::NodeRef self = &node();
    e->tweens().move(*bag, leiji->position(), 0.5).setEase(engine::Ease::Linear).onComplete([self, bag] {
        // The bag belongs to the screen's node, so finding the panel alive also covers the bag
        // pointer. The progress changes here, when the bag arrives, and not at the tap.
        SharePanel* panel = self ? self->getComponent<SharePanel>() : nullptr;
        if (!panel) return;
        if (panel->onLeiJiRefresh) panel->onLeiJiRefresh();
        bag->setActive(false);
    });
}

void SharePanel::onClick(const std::string& name) {
    // Destroys the screen's node, so nothing may touch the panel after this call; the else chain
    // makes sure of that.
    if (name == "Btn_Close") node().destroy();
    else if (name == "Btn_Invite") openSharePop();
    else if (name == "Btn_WithDraw") openWithDraw();
    else if (name == "Btn_Ok") closeShareRes();
}
