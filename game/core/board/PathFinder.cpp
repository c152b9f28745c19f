/*
 * Answers path questions on a flat board array by greedy walking. Grow follows one path from one
 * start, BestPathLength runs it from every eligible cell and keeps the first longest, and BestPath
 * grows that winner again to list its cells. HasMove walks no path and just counts equal
 * neighbours.
 */
#include "game/core/board/PathFinder.h"

#include "game/core/board/BoardShape.h"

namespace {

// Turns row and column offsets into index deltas: row -1, column 1 becomes -9.
constexpr std::array<int, 8> kSteps = [] {
    std::array<int, 8> s{};
    for (int i = 0; i < 8; ++i) s[std::size_t(i)] = BoardShape::bouns[i][0] * PathFinder::kStride + BoardShape::bouns[i][1];
    return s;
}();

}  // namespace

int PathFinder::Grow(const Board& board, int start, std::array<uint32_t, kSize>& stamp, uint32_t mark, int* out) {
    int length = 0;
    int current = start;
    stamp[std::size_t(current)] = mark;
    if (out) out[length] = current;
    ++length;
    for (;;) {
        const int lvl = board.level[std::size_t(current)];
        int next = -1;
        for (int step : kSteps) {
            int n = current + step;
            // The loop does not break on a match, so a later step overwrites an earlier one and
            // the order of kSteps shapes the path.
            if (board.state[std::size_t(n)] != Empty && stamp[std::size_t(n)] != mark && board.level[std::size_t(n)] == lvl)
                next = n;
        }
        if (next < 0) return length;
        stamp[std::size_t(next)] = mark;
        if (out) out[length] = next;
        ++length;
        current = next;
    }
}

int PathFinder::BestPathLength(const Board& board, int kind, int* startOut) {
    std::array<uint32_t, kSize> stamp{};
    uint32_t mark = 0;
    int best = 0;
    int bestStart = -1;
    for (const auto& cell : BoardShape::Cells()) {
        int i = Index(cell.row, cell.column);
        uint8_t s = board.state[std::size_t(i)];
        if (s == Empty || (s == Tile && board.level[std::size_t(i)] != kind)) continue;
        // A fresh mark makes older stamps count as unvisited, so the array needs no clearing
        // between walks.
        int len = Grow(board, i, stamp, ++mark, nullptr);
        if (len > best) {
            best = len;
            bestStart = i;
        }
    }
    if (startOut) *startOut = bestStart;
    return best;
}

std::vector<int> PathFinder::GrowPath(const Board& board, int start) {
    std::array<uint32_t, kSize> stamp{};
    int cells[BoardShape::kCellCount];
    int len = Grow(board, start, stamp, 1, cells);
    return std::vector<int>(cells, cells + len);
}

std::vector<int> PathFinder::BestPath(const Board& board, int kind) {
    int start = -1;
    if (BestPathLength(board, kind, &start) == 0) return {};
    return GrowPath(board, start);
}

bool PathFinder::HasMove(const Board& board) {
    for (const auto& cell : BoardShape::Cells()) {
        int i = Index(cell.row, cell.column);
        if (board.state[std::size_t(i)] != Tile) continue;
        int lvl = board.level[std::size_t(i)];
        int same = 0;
        for (int step : kSteps) {
            int n = i + step;
            // The cell is the middle of the chain, so two equal neighbours are enough.
            if (board.state[std::size_t(n)] == Tile && board.level[std::size_t(n)] == lvl && ++same >= 2) return true;
        }
    }
    return false;
}
