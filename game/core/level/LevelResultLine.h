#pragma once
// LevelResultLine: stands in for the result dialogs. It takes the dialogs the level queues
// (PM's show hook), shows one line of text over the counter and, after a short hold, moves on
// as the dialogs' buttons would: a passed level goes to the next level, a finished shop to the
// next shop, a lost level is given up and replayed. Other queued dialogs are passed over.
//
// A dialog with a registered panel class is opened through PanelMgr instead (the line takes
// over when it cannot open); onLevelEnd still hears the result. The shown line stays until the
// next level start. onLevelEnd (optional) hears every decided level before the flow moves on;
// with autoAdvance false the flow waits for the caller.

#include <functional>
#include <string>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "game/core/level/GameModel.h"
#include "game/framework/view/PanelName.h"

namespace engine::ui {
class Text;
}
class ParamList;

class LevelResultLine : public engine::Component {
public:
    static constexpr double kLevelUpHold = 0.5;  // the level-passed dialog moves on this soon
    static constexpr double kResultHold = 1.5;

    bool autoAdvance = true;
    std::function<void(bool win, const GameModel& model)> onLevelEnd;
    engine::ui::Text* line = nullptr;

    // What the line says about a result dialog ("" for others).
    static std::string TextFor(PanelName panel);
    // Carries out what the dialog's button would: next level, next shop, or replay.
    static void Advance(PanelName panel);

    const std::string& shown() const { return shown_; }

    std::string_view typeName() const override { return "LevelResultLine"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    void Show(PanelName panel, const ParamList& args);

    std::string shown_;
    engine::WaitHandle wait_;
};
