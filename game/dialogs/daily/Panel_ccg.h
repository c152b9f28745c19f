#pragma once
// The piggy bank: coins collected from yesterday's videos, paid out as cash by the server. With
// nothing to claim it shows today's growing amount and its button only closes; a claim the
// server refuses (one per server day) leaves the dialog open with the error toast.

#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Text;
}

class Panel_ccg : public PanelBase, public IMsgSender {
public:
    static constexpr const char* kToastFailed = "请求异常,请稍后重试";

    engine::ui::Text* txtmr = nullptr;
    engine::ui::Text* coinVal = nullptr;
    engine::Node* lq = nullptr;
    engine::Node* mrlq = nullptr;
    engine::Node* hui = nullptr;
    engine::Node* Btn_get = nullptr;
    bool isLoading = false;

    std::string_view typeName() const override { return "Panel_ccg"; }
    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnClick(engine::Node& target) override;
    void updateValue();
    // The claim animation of Btn_get is running.
    bool claimAnimated() const;

protected:
    void DynamicMembers(DynamicLoad& d) override;
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_get", "Btn_Close"}; }
    void onDestroy() override;

private:
    void Claim();
    bool created_ = false;
};
