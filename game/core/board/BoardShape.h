#pragma once
// The board's 52 cells: rows 1..8 top to bottom, columns 1..8 left to right, corners cut off
// (rows 1 and 8 hold columns 3..6, rows 2 and 7 columns 2..7, rows 3..6 all eight).

#include <array>
#include <string>

#include "engine/core/Math.h"

class BoardShape {
public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 8;
    static constexpr int kCellCount = 52;
    static constexpr float kPitch = 1.28f;

    // The eight neighbour offsets (row, column) in the order the board tries them.
    static constexpr int bouns[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};

    static constexpr int FirstColumn(int row) { return row == 1 || row == 8 ? 3 : row == 2 || row == 7 ? 2 : 1; }
    static constexpr int LastColumn(int row) { return kColumns + 1 - FirstColumn(row); }
    static constexpr bool Exists(int row, int column) {
        return row >= 1 && row <= kRows && column >= FirstColumn(row) && column <= LastColumn(row);
    }
    // Local position of a cell (or of a row above the board, for rows below 1) under the board.
    static engine::Vec3 CellPosition(int row, int column) {
        return {(column - 1) * kPitch - 4.48f, 4.48f - (row - 1) * kPitch, 0};
    }
    // "3_5" for row 3, column 5.
    static std::string Key(int row, int column) { return std::to_string(row) + "_" + std::to_string(column); }
    static bool IsNeighbour(int rowA, int columnA, int rowB, int columnB) {
        for (auto& d : bouns)
            if (rowB - rowA == d[0] && columnB - columnA == d[1]) return true;
        return false;
    }

    struct Cell {
        int row;
        int column;
    };
    // Every cell in board order: row by row, columns ascending.
    static const std::array<Cell, kCellCount>& Cells();
};
