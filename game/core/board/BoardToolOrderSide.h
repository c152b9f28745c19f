#pragma once
// BoardToolOrderSide: a fake order side for the board tools (the board-only scene of
// BoardScene.h, its bench and the board tests); no level of the game uses it. It counts the
// moves (starting again from the level's moves when they run out, so play goes on), takes every
// delivered unit (flying it to the counter sign), ends the tutorial at the first unit, and shows
// the level, the moves left and the units delivered.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/core/level/ModeSelection.h"

namespace engine::ui {
class Text;
}

class BoardToolOrderSide : public engine::Component, public ModeSelection::OrderSide {
public:
    static constexpr double kFlightTime = 0.55;

    int movesLeft = 0;
    int delivered = 0;
    int movesUsed = 0;
    engine::NodeRef sign;  // where delivered units fly; the sign's text shows the counts

    void Init() override;
    void GetSynthesis(int commodity, int number, engine::Node* mapobj) override;
    void UpdateStep(int step) override;
    std::vector<int> WaitKinds() const override { return {}; }

    std::string_view typeName() const override { return "BoardToolOrderSide"; }

protected:
    void awake() override;

private:
    void Refresh();
    void BuildSign();

    engine::ui::Text* label_ = nullptr;
    engine::NodeRef labelNode_;
};
