#pragma once
// The invitation screen: a carousel of posters carrying the invitation code (snapping to the
// nearest poster half a second after it was let go), the share buttons, the contribution-coin
// balance and the apprentices' total, the apprentice grid with growth badges, the invitation
// withdrawal tasks, the contribution record with a day's ranking, a ticker and a tip sheet.
// Panel_GoShare leads to it; ShareItem marks the poster in front; BottomTip writes its line.
//
// Ours: the task rows are built from the configuration's table when the panel opens; after a
// withdrawal the balance and the count are lowered before the rows are redrawn, so the rows
// show the new state at once.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/framework/view/PanelBase.h"
#include "protocol/CommConfigBean.h"
#include "protocol/InviteRecords.h"

namespace engine {
class Node;
namespace ui {
class Scrollbar;
class Text;
}  // namespace ui
}  // namespace engine
class TweenPosition;

class ShareItem : public engine::Component {
public:
    std::string_view typeName() const override { return "ShareItem"; }
    // The page in front is `index`: this page grows to 1 and shows its tick, or shrinks to 0.9.
    void ItemStat(int index);
};

class BottomTip : public engine::Component {
public:
    static constexpr const char* kText =
        "徒弟每日看<color='#FFEE93'>视频越多</color>，师傅赚的<color='#FFEE93'>红包越多</color>";
    std::string_view typeName() const override { return "BottomTip"; }
    void awake() override;
};

class Panel_Share : public PanelBase {
public:
    static inline Panel_Share* instacne = nullptr;
    static constexpr float kTickerSeconds = 11.f;
    // One walk across the mask, a little under the loop so the text is gone before it returns.
    static constexpr float kWalkSeconds = 10.f;
    static constexpr float kWalkMargin = 10.f;
    static constexpr const char* kNotAllowed = "检测到您是不合法用户不允许提现";

    std::string_view typeName() const override { return "Panel_Share"; }

    engine::ui::Scrollbar* Scrollbar = nullptr;
    engine::Node* ShareContent = nullptr;
    float ImgNumber = 0;
    float ImgSpeed = 0;
    int ImgIndex = 0;
    float ScrollbarAlltime = 0.5f;
    float ScrollbarCurtime = 0;
    float LatSliderValue = 0;
    bool isUpadateBright = false;
    engine::Node* Share = nullptr;
    engine::Node* WithdrawTask = nullptr;
    engine::Node* WithdrawTaskContent = nullptr;
    engine::ui::Text* WalkingLanternText = nullptr;
    // The ticker's "Walking" run: its text from just past the mask's right edge to just past
    // its left one.
    TweenPosition* WalkinglanternAnimation = nullptr;
    engine::Node* MakeMoeneyTips = nullptr;
    engine::Node* WxContent = nullptr;
    engine::ui::Text* CoinNumber = nullptr;
    engine::ui::Text* GrandsonAddNumber = nullptr;
    engine::Node* ShareRecord = nullptr;
    engine::Node* ContributionModel = nullptr;
    engine::ui::Text* NullText = nullptr;
    engine::Node* ShareRankingRecord = nullptr;
    engine::Node* RecordViewContent = nullptr;
    engine::Node* Recordmodel = nullptr;
    engine::Node* GongxianCoin = nullptr;
    engine::Node* BigCoinModuleClone = nullptr;
    engine::ui::Text* GongxianCoinCloneText = nullptr;
    float mtime = 0;
    std::vector<protocol::LastTimeData> la;

    // The page-change broadcast the posters listen to.
    engine::Event<int> ItemStat;

    // The nearest multiple of speed: the whole part of value / speed, plus one past half.
    static int FrontIndex(float value, float speed);
    // Empty cells after `count` apprentices: 4 - count % 4.
    static int EmptyCells(int count);
    // Withdrawals of `cash` still open today under a daily limit.
    static int Remaining(const protocol::MasterAndApprentice& task);

    // Opens the screen the way the home entry does: login, then the record and the apprentices.
    static void LoadSharePanel();

    void OnInitFront() override;
    void Init() override;
    void OnClick(engine::Node& target) override;
    void update(double dt) override;
    void onDestroy() override;

    void LoadOk();
    // Restarts "Walking" for the text as it is now.
    void PlayWalking();
    void sendBrightness();
    void CreatWxImg();
    void UpdateDataMange();
    void CreatWdTask();
    void UpdateTask(engine::Node& row);
    void SetShareRecord();
    void OpenRanking(const std::string& day);
    void ShowRanking(const protocol::ContributionRankingList& list);
    void BtnWd(int task);
    // The mouse or a finger went down on / came up from the carousel.
    void PointerDown() { isUpadateBright = false; }
    void PointerUp() {
        isUpadateBright = true;
        ScrollbarCurtime = 0;
    }

private:
    void writeTicker();
    void drawQrCodes();
    void showOverlay() const;
    float snapFrom_ = 0, snapTo_ = 0, snapT_ = -1;
    float tickerTime_ = -1;  // seconds into the ticker's loop; below 0 until LoadOk starts it
    bool wasPressed_ = false;
    std::vector<engine::ListenerHandle> itemHandles_;
};

class Panel_GoShare : public PanelBase {
public:
    std::string_view typeName() const override { return "Panel_GoShare"; }
    void OnInitFront() override;
    void Init() override;
    void OnClick(engine::Node& target) override;
};

// Registers both panels with the view registry and the home entry's hook.
void RegisterSharePanels();
