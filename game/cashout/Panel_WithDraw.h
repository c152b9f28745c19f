#pragma once
// The withdraw panel: the balance, the WeChat binding, the tier list with its remaining counts,
// the application with its checks, and the history. While open it offers a red envelope or an
// interstitial every 15 seconds. Without a loaded configuration or record (the start-up chain
// failed) it shows the balance, "提现配置加载中" and a retry instead of the tiers, and refuses
// to apply.
//
// The tier list and the history are filled from templates in the skin ("WdToggleItem" inside
// "WdToggleItemContainer") and the prefab "Prefabs/HisItem"; the history scrolls once its rows
// outgrow the pop-up.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/cashout/WdRules.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Image;
class Text;
class Toggle;
}  // namespace engine::ui

// One tier of the list: the count badge ("Image", "Image/num"), the amount ("Label"), the
// item's toggle and the remaining-count entry it stands for.
struct WdToggleItem {
    engine::NodeRef node;
    LeaveCount leave;
    engine::ui::Toggle* toggle() const;
    // Amount, badge and whether the toggle can be used.
    void show();
    // Label colours: white with an outline when selected, else "#DA7C51".
    void setSelected(bool on);
};

// The live tier items, cloned from the hidden template next to them.
class WdToggleItemContainer {
public:
    explicit WdToggleItemContainer(engine::Node* root = nullptr);
    // Rebuilds the items from the entries sorted by amount; the first with a count other than
    // 0 is turned on. Returns the sorted entries.
    std::vector<LeaveCount> updateValue(std::vector<LeaveCount> leave);
    std::vector<WdToggleItem>& items() { return items_; }
    engine::Node* root() const { return root_.get(); }

private:
    engine::NodeRef root_;
    engine::NodeRef template_;
    std::vector<WdToggleItem> items_;
};

// History rows from the row template; rows are never removed, only refilled.
class HisContainer {
public:
    explicit HisContainer(engine::Node* root = nullptr) : root_(root) {}
    void fill(const std::vector<WdLvResponseBen>& list);
    std::vector<engine::NodeRef>& rows() { return rows_; }
    static constexpr float kRowPitch = 120;
    // The state picture of a status: paid, under review, anything else failed.
    static const char* StateImage(int status);
    // The words beside the picture, in the picture's colour.
    struct StateLabel {
        const char* text;
        engine::Color color;
    };
    static StateLabel StateText(int status);
    // "-0.3元" and the local "yyyy/MM/dd HH:mm".
    static std::string MoneyText(Decimal amount);
    static std::string TimeText(int64_t unixSeconds);

private:
    engine::NodeRef root_;
    std::vector<engine::NodeRef> rows_;
};

class Panel_WithDraw : public PanelBase, public IMsgReceiver, public IMsgSender {
public:
    static constexpr const char* kLoading = "提现配置加载中";
    static constexpr const char* kSubmitting = "正在提交";
    static constexpr const char* kFailPrefix = "申请失败:";
    static constexpr const char* kSuccess = "申请成功";
    static constexpr float kOfferSeconds = 15;

    // The risk check before an application, with the host's token and the place; unset: the
    // application goes on to the local checks (the server checks the device again).
    static inline std::function<void(const std::string& token, const std::string& location,
                                     std::function<void(bool ok)> done)>
        RiskCheck;

    std::string_view typeName() const override { return "Panel_WithDraw"; }

    int comFrom = 0;
    int selectIndex = 0;
    std::vector<WdLvResponseBen> hisList;
    bool isNeedRefresh = false;
    bool isWdSuccess = false;
    float waitTime = kOfferSeconds;
    bool isOpenWaitTime = false;

    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnShowed() override;
    void OnClick(engine::Node& target) override;
    void fixedUpdate(double dt) override;

    // Tier conditions: the history recount, the tier list, the title and the selection.
    void setWdCondition();
    void loadHis();
    void onApplyAnswer(Decimal amount, bool success, const std::string& msg);
    bool configReady() const;
    WdToggleItemContainer& tiers() { return tiers_; }
    HisContainer& history() { return his_; }

protected:
    void DynamicMembers(DynamicLoad& d) override;
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close", "Btn_wd"}; }
    void onDestroy() override;

private:
    void showLogin();
    void showMoney();
    void apply();
    void wdCheck();
    void restoreButton();
    void retryConfig();
    void offer();
    void toast(const std::string& text);

    engine::ui::Text* mDescValue = nullptr;
    engine::ui::Text* mTotalMoney = nullptr;
    engine::ui::Text* mWdTitleText = nullptr;
    engine::ui::Text* mWxName = nullptr;
    engine::ui::Text* mUserId = nullptr;
    engine::ui::Image* mWxHead = nullptr;
    engine::Node* mError = nullptr;
    engine::Node* mBtnWxLogin = nullptr;
    engine::Node* mWxInfo = nullptr;
    engine::Node* mTip = nullptr;
    engine::Node* mBtnWd = nullptr;
    engine::Node* mShou = nullptr;
    engine::Node* mHis = nullptr;
    engine::Node* mHisContent = nullptr;
    engine::Node* mConfigState = nullptr;
    WdToggleItemContainer tiers_;
    HisContainer his_;
    bool listening_ = false;
    bool loginListening_ = false;
};

// The small withdraw panel of the home progress bar: a video offer and nothing else.
class Panel_WD : public PanelBase {
public:
    std::string_view typeName() const override { return "Panel_WD"; }
    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnClick(engine::Node& target) override;

protected:
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
};
