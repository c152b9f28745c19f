#pragma once
// The dialog after a shop's last level. Its argument is the level's customer target. Btn_Close
// moves to the next shop (behind the new-style interstitial when ads are on and one is ready);
// Btn_wd does the same at once and opens the withdraw dialog.

#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Text;
}

class Panel_Win : public PanelBase {
public:
    static constexpr const char* kInterLocation = "location_inter_new_win";

    int peopleNum = 0;
    int satisfaction = 0;
    engine::ui::Text* mMoney = nullptr;
    engine::ui::Text* mPeople = nullptr;
    engine::ui::Text* mSatisfaction = nullptr;
    engine::Node* mBody = nullptr;
    engine::Node* mEndContainer = nullptr;
    engine::Node* mYh = nullptr;

    std::string_view typeName() const override { return "Panel_Win"; }

    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnClick(engine::Node& target) override;

    // Closes the dialog, clears the counter and builds the next level.
    static void CloseAndGoOn();

protected:
    void DynamicMembers(DynamicLoad& d) override;
    // The way out; a skin without it counts as no skin.
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
};
