#pragma once
// The level-passed dialog. Its argument is the player's new pass count (0 hides the number).
// Creating it counts the pass and, kNextLevelDelay later, builds the next level behind it; the
// end of the skeleton's animation (or Btn_Close) closes it, which may queue the sign-in or the
// pass red bag (LevelUpFollowUp). A close before the next level was built builds it at once, so
// the flow never stalls on a quick close. A skin without Btn_Close counts as missing: the
// animation may never end, and the dialog must always have a way out.

#include "engine/loop/Scheduler.h"
#include "engine/core/Signal.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/view/PanelBase.h"

namespace engine {
class SkeletonAnimation;
namespace ui {
class Text;
}
}  // namespace engine

class Panel_Level_Up : public PanelBase, public IMsgSender {
public:
    static constexpr double kNextLevelDelay = 0.5;
    static constexpr const char* kAnimation = "animation";

    int level = 0;
    engine::SkeletonAnimation* mGraphic = nullptr;
    engine::ui::Text* mLevelTv = nullptr;

    std::string_view typeName() const override { return "Panel_Level_Up"; }

    void OnInitFront() override;
    void OnInit(const ParamList& panelArgs) override;
    void OnClick(engine::Node& target) override;
    void Close() override;

protected:
    void DynamicMembers(DynamicLoad& d) override;
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }
    void onDestroy() override;

private:
    void NextLevelOnce();
    void AnimationDone();

    bool created_ = false;
    bool nextLevelDone_ = false;
    bool closed_ = false;
    engine::WaitHandle nextLevelWait_;
    engine::ListenerHandle completeListener_;
};
