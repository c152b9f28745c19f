#pragma once
// ModeSelection: routes a level to its order side — the customer queue, or the mahjong table
// in shops of kind 2 — and forwards the board's deliveries, move counts, hint questions and the
// dialogs' pause and resume to it.
//
// Scene object: children "TopGame" (the queue; its child "Customer" carries the queue's
// component) and "Majiang" (the table). An order side is any component on those nodes that
// implements ModeSelection::OrderSide; it is looked up at each call, so a destroyed side is
// never called. With no side (or no ModeSelection at all) a delivered unit goes back to the
// effect pool at once and a move is only logged.
//
// Ins() is the one that woke first; null before and after it is destroyed.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class ModeSelection : public engine::Component {
public:
    // What an order mode offers the level.
    class OrderSide {
    public:
        virtual ~OrderSide() = default;
        // Level start in this mode.
        virtual void Init() = 0;
        // One produced unit of goods kind `commodity`, carried by the pooled effect `mapobj`.
        virtual void GetSynthesis(int commodity, int number, engine::Node* mapobj) = 0;
        // -1 uses a move; any other value adds the level's revive moves.
        virtual void UpdateStep(int step) = 0;
        // Goods kinds the waiting orders want, in the order the hint tries them.
        virtual std::vector<int> WaitKinds() const = 0;
        virtual void GameStop() {}
        virtual void PlayGame() {}
    };

    static ModeSelection* Ins();

    engine::NodeRef NomalTopGame;  // "TopGame"
    engine::NodeRef Majiang;       // "Majiang"

    // Finds the two mode objects and starts the mode of the current shop's kind: shows its
    // object, hides the other and calls its Init.
    void Init();
    void StartGame();
    void GetSynthesis(int commodity, int number, engine::Node* mapobj);
    void UpdateStep(int step);
    void GameStop();
    void PlayGame();
    std::vector<int> WaitKinds() const;

    // True when the current shop plays the mahjong table.
    static bool IsMahjongShop();
    // The side of the current shop's kind; null when the scene has none.
    OrderSide* Current() const;

    std::string_view typeName() const override { return "ModeSelection"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void FindModes();
    static OrderSide* SideOn(engine::Node* node);
};
