/*
 * Builds the cell table once, on first call.
 */
#include "game/core/board/BoardShape.h"

const std::array<BoardShape::Cell, BoardShape::kCellCount>& BoardShape::Cells() {
    static const std::array<Cell, kCellCount> cells = [] {
        std::array<Cell, kCellCount> out{};
        std::size_t i = 0;
        // The row spans sum to 4+6+4*8+6+4 = 52, so i ends exactly at kCellCount.
        for (int r = 1; r <= kRows; ++r)
            for (int c = FirstColumn(r); c <= LastColumn(r); ++c) out[i++] = {r, c};
        return out;
    }();
    return cells;
}
