/*
 * Runs the invitation screen and the smaller dialog that leads to it. Init finds the nodes by name
 * and draws the balance, posters and task rows from the data at hand; LoadOk repeats that and adds
 * the grid, the record and the ticker once the disciple request sent by LoadSharePanel calls back.
 * Late callbacks reach the panel through instacne, which onDestroy clears, or through a NodeRef
 * tested on arrival. The frame update keeps separate clocks for the ticker, the wait before a
 * snap, the snap itself and the badge check. Task rows depend on the shared coin balance and
 * per-amount counts, which BtnWd changes before it redraws them.
 */
#include "game/share/Panel_Share.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/input/Input.h"
#include "game/cashout/WithDrawManager.h"
#include "game/data/LocalStore.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/ShareApi.h"
#include "game/share/SharePosters.h"

namespace {

constexpr const char* kPanelShareTag = "Panel_Share";
constexpr const char* kShowTipsKey = "isShowTips";
constexpr float kCellWidth = 220, kCellHeight = 250;

// A null root, a missing node and a node without a Text all end as nullptr, so setText can be
// called on an incomplete layout and simply does nothing.
engine::ui::Text* textAt(engine::Node* root, std::string_view path) {
    engine::Node* n = root ? root->find(path) : nullptr;
    return n ? n->getComponent<engine::ui::Text>() : nullptr;
}
void setText(engine::Node* root, std::string_view path, const std::string& t) {
    if (auto* x = textAt(root, path)) x->setText(t);
}
void setActive(engine::Node* root, std::string_view path, bool on) {
    if (engine::Node* n = root ? root->find(path) : nullptr) n->setActive(on);
}
// Rows and cells made from templates go; the templates themselves stay.
void clearChildren(engine::Node* n) {
    if (!n) return;
    // The pointers are gathered first, so the loop below does not walk children() while it is
    // destroying them.
    std::vector<engine::Node*> doomed;
    for (const auto& c : n->children()) doomed.push_back(c.get());
    // They go at the end of the frame: hidden and unnamed until then, so no look-up finds them.
    for (engine::Node* c : doomed) {
        c->setActive(false);
        // The empty name also keeps a doomed task row out of UpdateTask, which reads the row's
        // index from its name and gives up when there is no number.
        c->setName("");
        c->destroy();
    }
}
// Returns null after logging when there is no engine or no such prefab. Otherwise the parent takes
// ownership and the pointer returned is only borrowed, good for as long as the parent keeps the
// child.
engine::Node* instantiate(engine::Node& parent, const std::string& prefab) {
    engine::Engine* e = engine::Engine::current();
    auto made = e ? e->resources().instantiate(prefab) : nullptr;
    if (!made) {
        engine::Log::error(kPanelShareTag, "no template " + prefab);
        return nullptr;
    }
    return &parent.addChild(std::move(made));
}
engine::Node* cloneUnder(engine::Node& parent, const engine::Node& model) {
    engine::Node& n = parent.addChild(model.clone());
    // The copy is switched on explicitly, so the model itself can stay hidden in the layout.
    n.setActive(true);
    return &n;
}
// A node without a Button gets one here. The handler is added to those already present, so two
// calls on one node run both handlers; rows are therefore built anew rather than wired again.
void onPress(engine::Node* n, std::function<void()> fn) {
    if (!n) return;
    auto* b = n->getComponent<engine::ui::Button>();
    if (!b) b = &n->addComponent<engine::ui::Button>();
    b->onClick.add(std::move(fn));
}
// Gives a copy of the configured tasks, and an empty table when the configuration has none, so
// that callers can loop or check bounds without a special case.
std::vector<protocol::MasterAndApprentice> taskTable() {
    return CommHttpDataManager::Instance().getCommConfig().share_witharaw_class.value_or(
        std::vector<protocol::MasterAndApprentice>{});
}

}  // namespace

// ---- the small components

void ShareItem::ItemStat(int index) {
    // Posters are matched by node name, so the pages must be called "0", "1", "2" and so on in
    // carousel order. OnClick relies on the same names to find the front poster.
    const bool front = std::to_string(index) == node().name();
    if (engine::Node* bg = node().find("bg")) {
        const float s = front ? 1.f : 0.9f;
        bg->setLocalScale({s, s, 1});
    }
    setActive(&node(), "bg/BlackBg/dougou", front);
}

void BottomTip::awake() {
    if (auto* t = node().getComponent<engine::ui::Text>()) t->setText(kText);
}

// ---- rules

int Panel_Share::FrontIndex(float value, float speed) {
    // A step of 0 is what Init stores for one poster or none; returning page 0 here also avoids
    // the division. With five posters the step is 0.25: value 0.4 gives whole 1 and rest 0.15,
    // which is over 0.125, so page 2 is in front. A rest of exactly half a step stays on the lower
    // page.
    if (speed <= 0) return 0;
    const int whole = static_cast<int>(std::floor(value / speed));
    const float rest = value - whole * speed;
    return whole + (rest > speed / 2 ? 1 : 0);
}

// Fills the last row and never returns 0: 5 apprentices give 3 empty cells, while 8 give 4, a
// whole extra row. The grid therefore keeps at least one cell that opens the invitation overlay,
// even with no apprentices.
int Panel_Share::EmptyCells(int count) { return 4 - count % 4; }

// With a daily limit of 3 and one withdrawal of this amount counted, 2 remain. The result drops
// below 0 if the count passes the limit, which is why UpdateTask clamps it and BtnWd tests for <=
// 0.
int Panel_Share::Remaining(const protocol::MasterAndApprentice& task) {
    return task.share_withdraw_limitDaily - NewShareDataManger::WithdrawNumber(task.share_withdraw_cash);
}

void Panel_Share::LoadSharePanel() {
    // The panel is shown before any request is sent, so it first appears with the data already
    // held. The login result is not looked at: both requests go out either way. Their answers may
    // come in either order and after the panel has gone, hence the test of instacne in each.
    PanelMgr::Instance().ShowPanel(PanelName::Panel_Share);
    CommHttpManager::Instance().login([](bool, std::optional<CommLoginResponse>) {
        ShareApi::GetContribution([] {
            if (instacne) instacne->SetShareRecord();
        });
        ShareApi::GetDisciple([] {
            if (instacne) instacne->LoadOk();
        });
    });
}

// ---- life

void Panel_Share::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Share);
    isClickMaskColse(true);
}

void Panel_Share::Init() {
    PanelBase::Init();
    // Set before the skin is checked, so the callbacks of LoadSharePanel can find the panel even
    // if its layout is missing; the drawing methods test their nodes for null.
    instacne = this;
    engine::Node* root = skin();
    if (!root) return;
    if (engine::Node* n = root->findInChildren("ShareScrollbarHorizontal")) Scrollbar = n->getComponent<engine::ui::Scrollbar>();
    ShareContent = root->findInChildren("ShareContent");
    Share = root->find("Share");
    WithdrawTask = root->findInChildren("WithdrawTask");
    WithdrawTaskContent = root->findInChildren("WithdrawTaskContent");
    if (engine::Node* n = root->findInChildren("WalkingLanternText")) {
        WalkingLanternText = n->getComponent<engine::ui::Text>();
        WalkinglanternAnimation = n->getComponent<TweenPosition>();
        // Only a tween created here gets kWalkSeconds; one already in the layout keeps its own
        // duration. Style and easing are set on both, since the ticker in update restarts each run
        // itself and needs a tween that plays once.
        if (!WalkinglanternAnimation) {
            WalkinglanternAnimation = &n->addComponent<TweenPosition>();
            WalkinglanternAnimation->duration = kWalkSeconds;
        }
        WalkinglanternAnimation->style = TweenStyle::Once;
        WalkinglanternAnimation->ease = engine::Ease::Linear;
    }
    MakeMoeneyTips = root->findInChildren("MakeMoeneybg");
    WxContent = root->findInChildren("WxContent");
    if (engine::Node* g = root->findInChildren("GongxianCoin")) {
        GongxianCoin = g;
        CoinNumber = textAt(g, "CoinNumber");
        GrandsonAddNumber = textAt(g, "GrandsonAddNumber");
    }
    ShareRecord = root->findInChildren("ShareRecord");
    ContributionModel = ShareRecord ? ShareRecord->findInChildren("ContributionModel") : nullptr;
    NullText = textAt(ShareRecord, "RecordBG/NullText");
    ShareRankingRecord = root->findInChildren("ShareRankingRecord");
    RecordViewContent = ShareRankingRecord ? ShareRankingRecord->find("RecordView/Viewport/RecordViewContent") : nullptr;
    Recordmodel = ShareRankingRecord ? ShareRankingRecord->findInChildren("Recordmodel") : nullptr;
    BigCoinModuleClone = root->findInChildren("BigCoinModuleClone");
    GongxianCoinCloneText = textAt(BigCoinModuleClone, "GongxianCoinClone/CoinNumber");
    if (engine::Node* tip = root->findInChildren("BottomTip"); tip && !tip->getComponent<BottomTip>())
        tip->addComponent<BottomTip>();

    ImgNumber = ShareContent ? static_cast<float>(ShareContent->childCount()) : 0.f;
    // The scrollbar distance between neighbouring posters: five posters have four gaps, so 0.25.
    // One poster or none gives 0, which FrontIndex reads as page 0.
    ImgSpeed = ImgNumber > 1 ? 1.f / (ImgNumber - 1) : 0.f;
    if (ShareContent)
        for (const auto& page : ShareContent->children())
            if (!page->getComponent<ShareItem>()) page->addComponent<ShareItem>();
    drawQrCodes();
    // Has to follow the two steps above: it subscribes just the pages that already carry a
    // ShareItem, and it needs ImgSpeed to work out the front page.
    sendBrightness();
    UpdateDataMange();
    CreatWdTask();
}

void Panel_Share::onDestroy() {
    // Cleared only if it still points here, so a newer panel that has already taken the pointer is
    // left in place.
    if (instacne == this) instacne = nullptr;
    PanelBase::onDestroy();
}

// Runs in Init and again in LoadOk. SharePopNew is added to this panel's node when no instance
// exists yet, and pages lacking either the background image or the RawImage rectangle are passed
// over.
void Panel_Share::drawQrCodes() {
    SharePopNew* pop = SharePopNew::Instance();
    if (!pop) pop = &node().addComponent<SharePopNew>();
    if (!ShareContent) return;
    for (const auto& page : ShareContent->children()) {
        engine::Node* bg = page->find("bg");
        engine::Node* raw = page->find("RawImage");
        auto* image = bg ? bg->getComponent<engine::ui::Image>() : nullptr;
        auto* rect = raw ? raw->getComponent<engine::ui::RectTransform>() : nullptr;
        if (image && rect) pop->CreatQrCode(*image, *rect);
    }
}

void Panel_Share::sendBrightness() {
    // The old subscriptions go first because both Init and LoadOk come through here; otherwise
    // each poster would be told of a page change twice.
    for (auto h : itemHandles_) ItemStat.remove(h);
    itemHandles_.clear();
    if (ShareContent)
        for (const auto& page : ShareContent->children())
            if (page->getComponent<ShareItem>()) {
                // The listener holds a NodeRef rather than a pointer, so a broadcast after the
                // page has been destroyed does nothing.
                engine::NodeRef ref = page.get();
                itemHandles_.push_back(ItemStat.add([ref](int index) {
                    if (ref)
                        if (auto* it = ref->getComponent<ShareItem>()) it->ItemStat(index);
                }));
            }
    const float value = Scrollbar ? Scrollbar->value() : 0.f;
    ImgIndex = FrontIndex(value, ImgSpeed);
    ItemStat.invoke(ImgIndex);
    // Jumps straight to the poster, unlike the glide in update. Setting isUpadateBright then lets
    // update settle the carousel once more after ScrollbarAlltime.
    if (Scrollbar) Scrollbar->setValue(ImgIndex * ImgSpeed);
    isUpadateBright = true;
}

void Panel_Share::LoadOk() {
    sendBrightness();
    // The text must be written before PlayWalking, which measures its width to place both ends of
    // the run.
    writeTicker();
    PlayWalking();
    // Leaving the negative start value is what sets the ticker's loop going in update; from here
    // the next run comes after kTickerSeconds.
    tickerTime_ = 0;
    CreatWxImg();
    UpdateDataMange();
    CreatWdTask();
    SetShareRecord();
    drawQrCodes();
    // Written only if the key is missing, so a value stored earlier survives.
    if (!LocalStore::hasKey(kShowTipsKey)) LocalStore::setInt(kShowTipsKey, 1);
}

void Panel_Share::writeTicker() {
    if (WalkingLanternText)
        WalkingLanternText->setText("恭喜<color=#DA4934>小小小</color>在活动中成功提现<color=#DA4934>0</color>元");
}

// Both ends lie just outside the mask, with x measured from its centre. For a mask 600 wide and a
// text 400 wide, reach is 300 + 200 + 10 = 510, so the text travels from 510 to -510. Without a
// mask rectangle only the text's half width and the margin count.
void Panel_Share::PlayWalking() {
    if (!WalkingLanternText || !WalkinglanternAnimation) return;
    engine::Node& text = WalkingLanternText->node();
    const engine::Node* mask = text.parent();
    const auto* maskRect = mask ? mask->getComponent<engine::ui::RectTransform>() : nullptr;
    const float half = (maskRect ? maskRect->width() : 0.f) / 2;
    const float reach = half + WalkingLanternText->preferredWidth() / 2 + kWalkMargin;
    const engine::Vec3 at = text.localPosition();
    WalkinglanternAnimation->from = {reach, at.y, at.z};
    WalkinglanternAnimation->to = {-reach, at.y, at.z};
    WalkinglanternAnimation->Play(true);
}

void Panel_Share::update(double step) {
    PanelBase::update(step);
    const float dt = static_cast<float>(step);
    if (tickerTime_ >= 0) tickerTime_ += dt;
    if (tickerTime_ >= kTickerSeconds) {
        // Subtracting the period instead of zeroing keeps the overshoot of a long frame: 11.02 s
        // leaves 0.02 s, so the loop does not drift.
        tickerTime_ -= kTickerSeconds;
        writeTicker();
        PlayWalking();
    }
    if (engine::Engine* e = engine::Engine::current()) {
        // The button is compared with its state in the last frame, so holding it calls PointerDown
        // once. The press cancels a pending settle and the release starts the wait again from 0.
        // The test is on the button alone, wherever the pointer is.
        const bool pressed = e->input().getMouseButton(0);
        if (pressed && !wasPressed_) PointerDown();
        if (!pressed && wasPressed_) PointerUp();
        wasPressed_ = pressed;
    }
    if (isUpadateBright) {
        ScrollbarCurtime += dt;
        if (ScrollbarCurtime > ScrollbarAlltime) {
            ScrollbarCurtime = 0;
            isUpadateBright = false;
            // The delayed call can outlive the panel, so it tests this reference before touching
            // any member.
            engine::NodeRef self = &node();
            if (engine::Engine* e = engine::Engine::current())
                e->after(node(), 0.01, [this, self] {
                    if (!self) return;
                    // The front page is worked out here, from where the scrollbar stands after the
                    // delay, so movement during the wait is taken into account. The posters change
                    // size at once, while the scrollbar glides to its place below.
                    ImgIndex = FrontIndex(Scrollbar ? Scrollbar->value() : 0.f, ImgSpeed);
                    ItemStat.invoke(ImgIndex);
                    snapFrom_ = Scrollbar ? Scrollbar->value() : 0.f;
                    snapTo_ = ImgIndex * ImgSpeed;
                    snapT_ = 0;
                });
        }
    }
    if (snapT_ >= 0 && Scrollbar) {
        // A value of -1 means no glide is running. Capping the time at 0.3 makes k end at exactly
        // 1, so the last step lands on the poster however long the frame was. Going from 0.4 to
        // 0.5, the bar stands at 0.45 after 0.15 s.
        snapT_ = std::min(snapT_ + dt, 0.3f);
        const float k = snapT_ / 0.3f;
        Scrollbar->setValue(snapFrom_ + (snapTo_ - snapFrom_) * k);
        if (snapT_ >= 0.3f) snapT_ = -1;
    }
    // For the first 1.5 s of updates the floating copy of the coin badge is left as it is; after
    // that its visibility is decided anew each frame.
    if (mtime < 1.5f) {
        mtime += dt;
    } else if (BigCoinModuleClone && GongxianCoin) {
        // The badge scrolled more than one unit above the screen's top edge.
        const float top = CanvasSize().y / 2;
        BigCoinModuleClone->setActive(GongxianCoin->position().y > top + 1);
    }
}

// ---- the apprentice grid

void Panel_Share::CreatWxImg() {
    // Rebuilds the whole grid, four cells to a row, and shrinks it so that it keeps one row's
    // height. Five apprentices get 3 empty cells, making 8 cells, 2 rows and scale 0.5; cell 5
    // then sits at x = -0.5 * 220 * 0.5 = -55 and y = 62.5 - 125 = -62.5. The rows are centred on
    // y = 0.
    if (!WxContent) return;
    clearChildren(WxContent);
    la.clear();
    const auto& d = NewShareDataManger::AllDisipleData;
    // The totals kept when the screen was last left with Btn_Close; the growth badges below
    // compare against them.
    const auto last = NewShareDataManger::GetLastCoin();
    const int count = static_cast<int>(d.list.size());
    const int cells = count + EmptyCells(count);
    const int rows = (cells + 3) / 4;
    const float scale = rows > 1 ? 1.f / rows : 1.f;
    auto place = [&](engine::Node& cell, int i) {
        const float x = (-1.5f + i % 4) * kCellWidth * scale;
        const float y = (rows - 1) * kCellHeight * scale / 2 - (i / 4) * kCellHeight * scale;
        cell.setLocalPosition({x, y, 0});
        cell.setLocalScale({scale, scale, 1});
    };
    for (int i = 0; i < count; ++i) {
        const auto& a = d.list[static_cast<std::size_t>(i)];
        engine::Node* cell = instantiate(*WxContent, "Prefabs/WxFaceItem");
        // Gives up rather than skipping one cell, as the others use the same prefab. The cells
        // placed so far stay.
        if (!cell) return;
        place(*cell, i);
        setActive(cell, "BottomCoin", true);
        setActive(cell, "ButtonShare", false);
        setActive(cell, "mask/isWdType", a.status == 1);
        // Collects the present totals by list position. They become the next baseline only when
        // Btn_Close hands la to SetLastCoin.
        la.push_back({i, a.total_contribution_val});
        setText(cell, "Wxname", a.name);
        setText(cell, "BottomCoin/Coin", std::to_string(a.total_contribution_val));
        if (engine::Node* img = cell->find("mask/Wximg"))
            if (auto* image = img->getComponent<engine::ui::Image>()) {
                auto cached = NewShareDataManger::GetWXHeadSprite(std::to_string(a.uid));
                // The cached portrait is used for status 2 only; any other status, or an empty
                // cache, shows the default picture.
                if (cached && a.status == 2) image->setSprite(*cached);
                else if (auto def = engine::Engine::current()->resources().loadSprite("default")) image->setSprite(*def);
                // Opaque: a transparent tint would hide the avatar altogether.
                image->setColor({1, 1, 1, 1});
            }
        // Matched by position in the list, not by uid. A previous total of 120 and a present one
        // of 150 shows a badge with 30; an equal or lower total, or no earlier entry, hides it.
        auto prev = std::find_if(last.begin(), last.end(), [i](const protocol::LastTimeData& l) { return l.index == i; });
        const bool grew = prev != last.end() && a.total_contribution_val - prev->value >= 1;
        setActive(cell, "BottomCoin/Topobj", grew);
        if (grew) setText(cell, "BottomCoin/Topobj/AddCoin", std::to_string(a.total_contribution_val - prev->value));
    }
    for (int i = count; i < cells; ++i) {
        engine::Node* cell = instantiate(*WxContent, "Prefabs/WxFaceItem");
        if (!cell) return;
        place(*cell, i);
        cell->setName("Empty");
        // The cell and its share button each get a handler, so a press on either opens the
        // overlay.
        onPress(cell, [this] { showOverlay(); });
        onPress(cell->find("ButtonShare"), [this] { showOverlay(); });
        if (engine::Node* img = cell->find("mask/Wximg"))
            if (auto* image = img->getComponent<engine::ui::Image>()) image->setColor({1, 1, 1, 1});
    }
}

void Panel_Share::showOverlay() const {
    if (Share) Share->setActive(true);
}

// ---- numbers and tasks

void Panel_Share::UpdateDataMange() {
    // The badge and its floating copy get the same text, so the number does not change when update
    // swaps in the copy.
    const std::string coins = std::to_string(NewShareDataManger::GetContributionCoin());
    if (CoinNumber) CoinNumber->setText(coins);
    if (GongxianCoinCloneText) GongxianCoinCloneText->setText(coins);
    if (GrandsonAddNumber) GrandsonAddNumber->setText(std::to_string(NewShareDataManger::GetAllDisiple()));
}

void Panel_Share::CreatWdTask() {
    if (!WithdrawTaskContent) return;
    clearChildren(WithdrawTaskContent);
    const auto table = taskTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& t = table[i];
        engine::Node* row = instantiate(*WithdrawTaskContent, "Prefabs/Withdrawitem");
        if (!row) return;
        // The name is how UpdateTask finds the row's entry in the table, so it has to be set
        // before the call at the end of the loop.
        row->setName(std::to_string(i));
        // Rows run downwards 120 apart: 65, -55, -175.
        row->setLocalPosition({0, 65.f - 120.f * static_cast<float>(i), 0});
        const std::string cash = t.share_withdraw_cash.format(t.share_withdraw_cash.units() % 10'000'000 ? 2 : 1);
        setText(row, "ImgTop/ImgTopText", cash);
        setText(row, "Cost/WithdrawtaskTextNumber", std::to_string(t.share_withdraw_cost));
        setText(row, "Cost/WithdrawtaskText", "，提现<color=#DF5B2B>" + cash + "</color>元");
        const int index = static_cast<int>(i);
        onPress(row->find("TaskOk"), [this, index] { BtnWd(index); });
        onPress(row->find("TaskGo"), [this] { showOverlay(); });
        UpdateTask(*row);
    }
}

// Puts a row into one of three states: withdrawals left and enough coins shows TaskOk, withdrawals
// left but too few coins shows TaskGo, and none left shows a TaskOk that no longer reacts. A name
// that is not a number, or an index past the table, leaves the row untouched.
void Panel_Share::UpdateTask(engine::Node& row) {
    const auto table = taskTable();
    std::size_t index = 0;
    try {
        index = static_cast<std::size_t>(std::stoul(row.name()));
    } catch (const std::exception&) {
        return;
    }
    if (index >= table.size()) return;
    const auto& t = table[index];
    const int remaining = std::max(0, Remaining(t));
    setText(&row, "SurplusNumber", "今日剩余次数:" + std::to_string(remaining));
    engine::Node* ok = row.find("TaskOk");
    engine::Node* go = row.find("TaskGo");
    if (remaining > 0) {
        const bool enough = NewShareDataManger::GetContributionCoin() >= t.share_withdraw_cost;
        if (ok) ok->setActive(enough);
        if (go) go->setActive(!enough);
        return;
    }
    if (ok) {
        ok->setActive(true);
        if (auto* img = ok->getComponent<engine::ui::Image>()) img->setColor({0, 1, 1, 1});
        if (auto* txt = textAt(ok, "Text")) txt->setOutline({0.3f, 0.3f, 0.3f, 1}, {2, -2});
        // With its Button gone the spent row cannot be pressed. Nothing here puts it back; a
        // working one returns when CreatWdTask builds new rows.
        if (auto* b = ok->getComponent<engine::ui::Button>()) b->destroy();
    }
    if (go) go->setActive(false);
}

void Panel_Share::BtnWd(int task) {
    const auto table = taskTable();
    // The index was fixed when the row was built while the table is read again at each press, so
    // it may no longer fit.
    if (task < 0 || static_cast<std::size_t>(task) >= table.size()) return;
    // A copy, because the callbacks below run after the local table is gone.
    const auto t = table[static_cast<std::size_t>(task)];
    // Checked again here, since the balance or the count may have changed after the row was last
    // drawn.
    if (Remaining(t) <= 0 || NewShareDataManger::GetContributionCoin() < t.share_withdraw_cost) return;
    engine::NodeRef self = &node();
    // The suffix is the number of withdrawals of this amount already counted: after two of them
    // the text is "location_wd_2".
    const std::string location = "location_wd_" + std::to_string(NewShareDataManger::WithdrawNumber(t.share_withdraw_cash));
    CommHttpManager::Instance().riskUser("", location, [self, t](bool normal) {
        if (!normal || CommHttpDataManager::Instance().isBlackUser()) {
            AndroidSend::showToast(kNotAllowed);
            return;
        }
        // Without an openid the press only starts the WeChat login. The withdrawal is not resumed
        // afterwards; the player has to press again.
        if (CommHttpDataManager::Instance().getUserInfo().openid.empty()) {
            AndroidSend::loginWx();
            return;
        }
        WithDrawManager::Instance().requestCache(
            t.share_withdraw_cash,
            [self, t](bool success, std::string msg) {
                if (!success) {
                    AndroidSend::showToast("申请失败:" + msg);
                    return;
                }
                AndroidSend::showToast("申请成功");
                // The count and the balance are changed before the panel is looked up, so an
                // accepted withdrawal is recorded even if the screen has been closed meanwhile.
                NewShareDataManger::AddShareWithdrawNumber(t.share_withdraw_cash);
                NewShareDataManger::AddContributionCoin(-t.share_withdraw_cost);
                ShareApi::GetSonWd([] { NewShareDataManger::Add1000Coin(); });
                auto* panel = self ? self->getComponent<Panel_Share>() : nullptr;
                if (!panel) return;
                panel->UpdateDataMange();
                // The rows share one balance, so spending coins on one task can turn another row
                // from TaskOk to TaskGo. That is why the whole list is refreshed.
                if (panel->WithdrawTaskContent)
                    for (const auto& row : panel->WithdrawTaskContent->children()) panel->UpdateTask(*row);
            },
            6);
    });
}

// ---- record and ranking

void Panel_Share::SetShareRecord() {
    if (!ShareRecord) return;
    const auto& c = NewShareDataManger::contributionData;
    setText(ShareRecord, "RecordBG/ApprenticeText", "徒弟总数：" + std::to_string(c.count));
    setText(ShareRecord, "RecordBG/TheSunText", "徒孙总数：" + std::to_string(c.disciple_count));
    setText(ShareRecord, "RecordBG/Apprentice/Text", std::to_string(c.contribution_total));
    setText(ShareRecord, "RecordBG/Sun/Text", std::to_string(c.disciple_contribution_total));
    engine::Node* content = ShareRecord->find("RecordBG/RecordView/Viewport/Content");
    clearChildren(content);
    // Set before the early return, so the empty notice follows the list both ways: shown for no
    // days, hidden again once there are some.
    if (NullText) NullText->node().setActive(c.list.empty());
    if (c.list.empty() || !content || !ContributionModel) return;
    for (std::size_t i = 0; i < c.list.size(); ++i) {
        const auto& day = c.list[i];
        engine::Node* row = cloneUnder(*content, *ContributionModel);
        row->setName(std::to_string(i));
        row->setLocalPosition({0, 370.f - 165.f * static_cast<float>(i), 0});
        setText(row, "TimeText", day.day);
        setText(row, "newGetContribution", "新收徒弟：" + std::to_string(day.new_disciple_count));
        setText(row, "Image1/Text_brother", std::to_string(day.contribution));
        setText(row, "Image2/Text_Son", std::to_string(day.disciple_contribution));
        // Each button keeps its own copy of the day, so it does not depend on the record staying
        // unchanged until the press.
        const std::string d = day.day;
        onPress(row->find("Lookat"), [this, d] { OpenRanking(d); });
    }
}

void Panel_Share::OpenRanking(const std::string& day) {
    // The answer may come after the panel is gone. A failed request is logged and leaves the
    // ranking sheet as it was.
    engine::NodeRef self = &node();
    ShareApi::GetRanking(day, [self](bool ok, std::optional<protocol::ContributionRankingList> list) {
        auto* panel = self ? self->getComponent<Panel_Share>() : nullptr;
        if (!ok || !list) {
            engine::Log::warn(kPanelShareTag, "请求错误");
            return;
        }
        if (panel) panel->ShowRanking(*list);
    });
}

void Panel_Share::ShowRanking(const protocol::ContributionRankingList& list) {
    if (!RecordViewContent || !Recordmodel || !ShareRankingRecord) return;
    // Sorted in a copy, as the list is passed const. The stable sort keeps equal contributions in
    // the order received.
    auto entries = list.list;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.contribution > b.contribution; });
    clearChildren(RecordViewContent);
    for (std::size_t a = 0; a < entries.size(); ++a) {
        engine::Node* row = cloneUnder(*RecordViewContent, *Recordmodel);
        row->setName(std::to_string(a));
        row->setLocalPosition({0, 430.f - 125.f * static_cast<float>(a), 0});
        // Rows 0 to 2 use the pictures pop_no0 to pop_no2; from row 3 on the place is written as a
        // number, starting with 4.
        const bool medal = a < 3;
        setActive(row, "TopImg", medal);
        setActive(row, "TopText", !medal);
        if (medal)
            if (engine::Node* img = row->find("TopImg"))
                if (auto sprite = engine::Engine::current()->resources().loadSprite("pop_no" + std::to_string(a)))
                    img->getComponent<engine::ui::Image>()->setSprite(*sprite);
        if (!medal) setText(row, "TopText", std::to_string(a + 1));
        setText(row, "RecordCoin/RecordCoin", std::to_string(entries[a].contribution));
        setText(row, "RecordwxName", entries[a].name);
    }
    // Shown last, when the rows are complete.
    ShareRankingRecord->setActive(true);
}

// ---- buttons

void Panel_Share::OnClick(engine::Node& target) {
    // Buttons are told apart by node name, so renaming one in the layout disconnects it here.
    PanelBase::OnClick(target);
    const std::string& n = target.name();
    if (n == "Btn_WX") {
        DotManager::Instance().sendEvent("share_invite_wxFriend", DottingType::None);
        if (SharePopNew* pop = SharePopNew::Instance()) {
            // Builds a path such as "2/bg" from the front page's index. ImgIndex is updated when
            // the carousel settles, so during a drag this is still the poster that was in front
            // before.
            engine::Node* front = ShareContent ? ShareContent->find(std::to_string(ImgIndex) + "/bg") : nullptr;
            if (auto* image = front ? front->getComponent<engine::ui::Image>() : nullptr) pop->saveWxImage(WxType::WX, *image);
        }
        AndroidSend::shareWeb("111", "222", ShareLinks::InviteUrl(), 1, CommHttpDataManager::Instance().getUserInfo().openid);
    } else if (n == "Btn_PYQ") {
        DotManager::Instance().sendEvent("share_invite_wxCircle", DottingType::None);
        AndroidSend::shareWeb("111", "222", ShareLinks::InviteUrl(), 0, CommHttpDataManager::Instance().getUserInfo().openid);
    } else if (n == "Btn_Strategy") {
        if (MakeMoeneyTips) MakeMoeneyTips->setActive(true);
    } else if (n == "Btn_CloseMakeMoeny") {
        if (MakeMoeneyTips) MakeMoeneyTips->setActive(false);
    } else if (n == "Btn_Gongxian") {
        if (ShareRecord) ShareRecord->setActive(true);
    } else if (n == "Btn_CloseRecord") {
        if (ShareRecord) ShareRecord->setActive(false);
    } else if (n == "Btn_RecordClose") {
        if (ShareRankingRecord) ShareRankingRecord->setActive(false);
    } else if (n == "Btn_NowInvitation") {
        showOverlay();
    } else if (n == "Btn_Close") {
        // Only this button stores the totals as the next baseline for the growth badges; leaving
        // through Btn_CloseShare keeps the older one.
        NewShareDataManger::SetLastCoin(la);
        NewShareDataManger::SetSonWdType();
        Close();
    } else if (n == "Btn_CloseShare") {
        // Closes one layer at a time: the overlay if it is open, otherwise the whole panel.
        if (Share && Share->activeSelf()) Share->setActive(false);
        else Close();
    }
}

// ---- the promotional dialog

void Panel_GoShare::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_GoShare);
    isClickMaskColse(true);
}

void Panel_GoShare::Init() {
    PanelBase::Init();
    // The same event is sent once for each dotting type; the two calls are not duplicates.
    DotManager::Instance().sendEvent("share_click_propaganda_show", DottingType::None);
    DotManager::Instance().sendEvent("share_click_propaganda_show", DottingType::Tga);
}

void Panel_GoShare::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    if (target.name() == "Btn_Close") {
        DotManager::Instance().sendEvent("share_click_propagandaClose", DottingType::Tga);
        Close();
    } else if (target.name() == "Btn_share") {
        Close();
        DotManager::Instance().sendEvent("share_click_propagandaEntry", DottingType::None);
        PM::Instance().appendPanel(PanelName::Panel_Share);
    }
}

void RegisterSharePanels() {
    ViewRegistry::RegisterPanel<Panel_Share>(PanelName::Panel_Share);
    ViewRegistry::RegisterPanel<Panel_GoShare>(PanelName::Panel_GoShare);
    // The hook goes through LoadSharePanel, so opening the screen this way includes the login and
    // both data requests.
    ShareManage::openSharePanel = [] { Panel_Share::LoadSharePanel(); };
}
