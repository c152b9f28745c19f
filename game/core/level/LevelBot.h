#pragma once
// LevelBot: plays the board of the running level like a player who follows the hint, through
// the real pointer (press, one move per tile, release; one frame each).
//
// Its choice: for each kind the waiting orders want, the hint's longest path of that kind;
// among those the one that serves the most units still owed (a longer chain than the orders
// need still counts its extra tiles half, since a chain of five leaves a prop); with no
// wanted chain, the hint's fallback, the longest chain of any kind of the level.

#include <utility>
#include <vector>

namespace engine {
class Engine;
}

class LevelBot {
public:
    using Cell = std::pair<int, int>;  // (row, column)

    // How a chain reaches the board: the real pointer (what a player does), or the board's
    // chain calls in one frame (the same chain without pointer events, for fast simulation).
    enum class Hand { Pointer, ChainCalls };

    explicit LevelBot(engine::Engine& engine, Hand hand = Hand::Pointer) : engine_(engine), hand_(hand) {}

    // The board takes a drag now: the level runs, is undecided and the cascade is over.
    bool Ready() const;
    // The chain to drag now; empty when the board has none.
    std::vector<Cell> ChooseChain() const;
    // Drags `chain` and releases it (pointer: 1 + chain length frames; chain calls: none).
    void Drag(const std::vector<Cell>& chain);
    // One decision: drags a chain when Ready, else advances one frame. True when it dragged.
    bool Act();

private:
    engine::Engine& engine_;
    Hand hand_;
};
