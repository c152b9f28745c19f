#pragma once
// ControlMahjong: the order side of shops of kind 2. Each table turn shows two of the first four
// seats of the table, each ordering units of one goods kind; units made on the board fly to the
// first shown seat (in child order) that still wants their kind. When a seat's order is complete
// the whole turn is replaced 1 s after the last unit lands, the other seat's progress included.
// The level is won when Levelok seat orders are complete, lost when the moves run out first.
// No patience clock: pausing by dialogs does nothing here.
//
// Scene parts, found under this component's node (see MahjongScene.h): "mahjongTable" (its
// children are the seats; its SkeletonAnimation loops "animation"), "BG/Steps/Canvas/Text"
// (moves left), "BG/Steps/Canvas/guan" (level number). A seat has "Taskimg" (goods picture,
// with "NeedCommodity" that pulses on each unit), "Canvas/CommodityNum" (units) and "CheckSign".

#include <string>
#include <vector>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/msg/IMsgSender.h"

namespace engine::ui {
class Text;
}

class MajiangTask;

class ControlMahjong : public engine::Component, public ModeSelection::OrderSide, public IMsgSender {
public:
    static constexpr double kTurnDelay = 1.0;
    static constexpr double kPulseTime = 0.25;
    static constexpr int kSeatsInPlay = 4;  // a turn draws its two seats among the first four

    engine::NodeRef Majiangzhuo;  // "mahjongTable"
    engine::ui::Text* Bushu = nullptr;
    engine::ui::Text* guan = nullptr;
    int MaxBushu = 0;
    int Levelok = 0;
    int CompleteCustomer = 0;
    std::vector<int> ShopLIst;  // kinds ordered this turn, in the order the seats were filled

    // The table that started the current level; null before and after it is gone.
    static ControlMahjong* Ins();

    void Init() override;
    void GetMajiangSynthesis(int Commodity, int number, engine::Node* Mapobj);
    void UpdetSetp(int setp);
    // Starts a table turn: two new seats with new orders.
    void PlayGame() override;

    // ---- ModeSelection::OrderSide ----
    void GetSynthesis(int commodity, int number, engine::Node* mapobj) override { GetMajiangSynthesis(commodity, number, mapobj); }
    void UpdateStep(int step) override { UpdetSetp(step); }
    std::vector<int> WaitKinds() const override { return ShopLIst; }
    void GameStop() override {}

    // Seats in child order (every child of the table that carries a MajiangTask).
    std::vector<MajiangTask*> Seats() const;
    // Shown seats, in child order.
    std::vector<MajiangTask*> ShownSeats() const;

    std::string_view typeName() const override { return "ControlMahjong"; }
    std::string MsgSenderText() const override { return "ControlMahjong"; }

protected:
    void onDestroy() override;

private:
    void FindParts();
    void ShowSteps();
    void Pulse(engine::Node* bubble);
    void ShowNumber(MajiangTask& seat);

    engine::WaitHandle turnWait_;
    int turn_ = 0;  // counts turns so a unit landing after its turn ended changes nothing
};
