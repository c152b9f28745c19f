#pragma once
// State of a board tile.
enum class ItemStatus : int {
    hide = 0,      // free in the pool, inactive
    showIng = 1,   // on the board, shown normally
    option = 2,    // highlighted: allowed for the current chain, or part of a hint
    Selected = 3,  // in the chain being dragged
};
