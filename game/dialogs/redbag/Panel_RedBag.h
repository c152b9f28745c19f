#pragma once
// The red-envelope dialog, the game's main cash reward. Arguments: (kind) or (kind, from); from
// 100 means the flying envelope opened it. The player taps the closed envelope, usually watches a
// rewarded video, the server confirms the impression and names the amount, and the opened
// envelope shows it with the new balance. Kind 1 is the new user's envelope, already paid.
//
// A check that fails in transit keeps its impression: the dialog asks again with the same id
// (after kRetrySeconds, up to kCheckRetries times, or at the next tap, without another video),
// so a reward the server paid but whose answer was lost is not lost, and is not paid twice.

#include <optional>
#include <string>
#include <vector>

#include "engine/loop/Scheduler.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"
#include "protocol/Decimal.h"
#include "protocol/RewardRecords.h"
#include "protocol/WithdrawRecords.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

// The frequency rule of the envelope's interstitials: with counter n >= 1 and configured k, due
// when n is a multiple of k; 0 never, 1 and -1 every time.
bool RedBagAdDue(int n, int k);

// Whether the opened envelope offers the withdraw button: some tier with withdrawals left (count
// above 0) is one the balance has reached.
bool RedBagOffersWithdraw(const std::vector<protocol::LeaveCount>& leaveNum, Decimal balance);

class Panel_RedBag : public PanelBase, public IMsgSender {
public:
    static constexpr int RedBag_New = 1;
    static constexpr int RedBag_Wd = 2;
    static constexpr int RedBag_Normal = 3;
    static constexpr int RedBag_Pass = 4;
    static constexpr int kFromFlyRed = 100;
    static constexpr double kGiveUpDelay = 3.0;
    static constexpr double kRetrySeconds = 3.0;
    static constexpr int kCheckRetries = 3;
    static constexpr int kOfflineTickets = 100;
    static constexpr const char* kPassEnvelope = "Texture/Ui/pop_red_tong";
    static constexpr const char* kPassOpenButton = "Texture/Ui/red_kai_tong";
    static constexpr const char* kToastNoVideo = "正在加载视频，请稍后再试";
    static constexpr const char* kToastFailed = "请求异常,请稍后重试";

    struct RewardInfo {
        int index = 0;
        Decimal money;
    };

    int mRedBagType = RedBag_Normal;
    int mFrom = 0;
    engine::Node* mRedNew = nullptr;
    engine::Node* mRedLock = nullptr;
    engine::Node* mRedOpen = nullptr;
    engine::Node* mOpenAd = nullptr;
    engine::Node* mOpenGet = nullptr;
    engine::ui::Text* mCurrentValue = nullptr;
    engine::ui::Text* mTotalValue = nullptr;
    engine::Node* mWithDrawClose = nullptr;
    engine::ui::Text* mRedDesc = nullptr;
    engine::Node* mNormalClose = nullptr;
    engine::ui::Image* mNormalOpen = nullptr;
    engine::Node* bgImag = nullptr;
    RewardInfo rewardInfo;
    bool isShowRes = false;
    bool issendDot = true;

    std::string_view typeName() const override { return "Panel_RedBag"; }

    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnClick(engine::Node& target) override;
    void Close() override;

    void openBag();
    void openRedBag();
    // The check in flight or waiting for its retry; none before the first open and after an answer.
    bool checkPending() const { return pending_.has_value(); }
    bool checkInFlight() const { return inFlight_; }

protected:
    void DynamicMembers(DynamicLoad& d) override;
    std::vector<std::string_view> RequiredNodes() const override {
        return {"Btn_Open", "Btn_Normal_Close", "Btn_Open_Close", "Btn_With_Draw", "Btn_With_Draw_Close", "Btn_New_Get"};
    }
    void onDestroy() override;

private:
    struct Check {
        std::string uuid;
        double ecpm = 0;
        int failures = 0;
    };
    void ShowView();
    void ShowNativeAd();
    void PlayVideo();
    void OnAnswer(bool ok, std::optional<protocol::CheckAdInfo> data);
    void Opened(Decimal money);
    void GiveUp();
    std::string PacketLocation() const;

    bool created_ = false;
    bool closed_ = false;
    bool inFlight_ = false;
    std::optional<Check> pending_;
    engine::WaitHandle giveUpWait_;
    engine::WaitHandle retryWait_;
};

void RegisterRedBagDialog();
