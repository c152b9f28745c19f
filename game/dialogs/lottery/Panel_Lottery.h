#pragma once
// The lucky lottery dialog: three reels, the pool, the latest winner, the past draws and the
// rules. A spin (the first of the day free for a player who has watched a video before, any other
// after a rewarded video) asks the server to confirm the video; the server's amount decides how
// many reels stop on red, and the collect button credits the server's balance.

#include <array>
#include <optional>

#include "engine/loop/Scheduler.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"
#include "protocol/Decimal.h"

class ScollToDraw;

class Panel_Lottery : public PanelBase, public IMsgSender {
public:
    static constexpr const char* kVideoLocation = "luckLottery";
    static constexpr const char* kToastBadUser = "检测到您是不合法用户";
    static constexpr const char* kToastNoVideos = "今日广告次数已用完请明日再来";
    static constexpr const char* kToastFailed = "请求异常,请稍后重试";

    int lotteryNum = 0;  // reels still running
    std::array<ScollToDraw*, 3> reels{};

    std::string_view typeName() const override { return "Panel_Lottery"; }

    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnShowing() override;
    void OnClick(engine::Node& target) override;
    void HandleEvent(EventDef ev, LogicEvent& le) override;

    // The reward of the spin under way or waiting to be collected.
    int coupons() const { return coupons_; }
    int tier() const { return tier_; }
    bool spinRunning() const { return spinning_; }

protected:
    std::vector<std::string_view> RequiredNodes() const override {
        return {"scoll1", "scoll2", "scoll3", "Btn_Close", "Btn_yj", "RedOpen", "Btn_Open_Close", "txt_total"};
    }
    void onDestroy() override;

private:
    void Spin();
    void GoOn();
    void OnCheck(bool ok, bool valid, Decimal money, std::optional<Decimal> balance, int userId);
    void ReelStopped();
    void ShowPast();
    void ShowButtons(bool on);
    void ShowTotal();
    void ShowUsed();
    engine::Node* Part(std::string_view name) const;
    void SetText(std::string_view name, const std::string& text) const;
    void SetIcon(std::string_view name, const std::string& icon) const;
    void SetActive(std::string_view name, bool on) const;

    bool created_ = false;
    bool spinning_ = false;
    int coupons_ = 0;
    int tier_ = 0;
    Decimal money_;
    std::optional<Decimal> balance_;
    bool collectable_ = false;
    bool freeSpin_ = false;
    std::vector<engine::WaitHandle> waits_;
};
