#pragma once
// The board's search questions on a snapshot of tile levels: the hint path for a goods kind
// and "is there any chain of three left". Works on plain arrays so the hint costs microseconds.
//
// Cells are indexed row * 10 + column with a border of empty cells around the 8 x 8 square,
// so neighbour steps never leave the array.

#include <array>
#include <cstdint>
#include <vector>

class PathFinder {
public:
    static constexpr int kStride = 10;
    static constexpr int kSize = kStride * kStride;
    static constexpr int Index(int row, int column) { return row * kStride + column; }
    static constexpr int RowOf(int index) { return index / kStride; }
    static constexpr int ColumnOf(int index) { return index % kStride; }

    enum CellState : uint8_t { Empty = 0, Tile = 1, Prop = 2 };

    struct Board {
        std::array<int, kSize> level{};
        std::array<uint8_t, kSize> state{};
        void Clear() { state.fill(Empty); }
        void Set(int row, int column, int lvl, bool prop) {
            level[Index(row, column)] = lvl;
            state[Index(row, column)] = prop ? Prop : Tile;
        }
    };

    // Longest path for goods kind `kind`: from every tile of that level, and every prop, taken
    // in board order, a path grows by stepping to the last of the eight neighbours (in the
    // board's neighbour order) that holds a tile not yet on the path with the current tile's
    // level. The first of the longest paths wins. Cell indices in path order.
    static std::vector<int> BestPath(const Board& board, int kind);
    // Length only, with no allocation (what the hint compares first).
    static int BestPathLength(const Board& board, int kind, int* startOut = nullptr);
    // The path grown from one start cell.
    static std::vector<int> GrowPath(const Board& board, int start);

    // Whether some three ordinary tiles of one kind are linked through neighbours (props do not
    // count). Any such group holds a chain of three.
    static bool HasMove(const Board& board);

private:
    static int Grow(const Board& board, int start, std::array<uint32_t, kSize>& stamp, uint32_t mark, int* out);
};
