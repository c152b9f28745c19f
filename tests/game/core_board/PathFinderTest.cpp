// The hint's path search and the "any chain of three left" test, on hand-made boards.
#include "game/core/board/PathFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;

struct Tile {
    int row, column, level;
    bool prop = false;
};

PathFinder::Board boardOf(const std::vector<Tile>& tiles) {
    PathFinder::Board b;
    for (const Tile& t : tiles) b.Set(t.row, t.column, t.level, t.prop);
    return b;
}

std::vector<Cell> cells(const std::vector<int>& path) {
    std::vector<Cell> out;
    for (int i : path) out.emplace_back(PathFinder::RowOf(i), PathFinder::ColumnOf(i));
    return out;
}

struct PathCase {
    const char* name;
    std::vector<Tile> tiles;
    int kind;
    std::vector<Cell> path;
};

class BestPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(BestPathTest, GrowsGreedilyAndKeepsTheFirstLongest) {
    const PathCase& c = GetParam();
    PathFinder::Board b = boardOf(c.tiles);
    EXPECT_EQ(cells(PathFinder::BestPath(b, c.kind)), c.path);
    EXPECT_EQ(PathFinder::BestPathLength(b, c.kind), int(c.path.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Hint, BestPathTest,
    ::testing::Values(
        PathCase{"a_row", {{3, 2, 1}, {3, 3, 1}, {3, 4, 1}, {3, 5, 1}}, 1, {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        PathCase{"other_kinds_are_not_walked", {{3, 2, 1}, {3, 3, 2}, {3, 4, 1}}, 1, {{3, 2}}},
        PathCase{"diagonals_link", {{2, 2, 4}, {3, 3, 4}, {4, 4, 4}}, 4, {{2, 2}, {3, 3}, {4, 4}}},
        // From (4,4) both (5,4) and (3,4) are kept; the step goes to the last kept in the
        // neighbour order, (3,4), and the path ends at (2,4) one short. (2,4) is tried first.
        PathCase{"the_last_kept_neighbour_is_taken",
                 {{2, 4, 1}, {3, 4, 1}, {4, 4, 1}, {5, 4, 1}},
                 1,
                 {{2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        // From (4,4) the path leaves (5,3) behind (3 tiles); from (5,3) it takes all four, and
        // so does (6,6) later in board order: the first of the longest wins.
        PathCase{"a_later_start_can_be_longer",
                 {{4, 4, 1}, {5, 3, 1}, {5, 5, 1}, {6, 6, 1}},
                 1,
                 {{5, 3}, {4, 4}, {5, 5}, {6, 6}}},
        PathCase{"no_tile_of_the_kind", {{3, 3, 2}, {3, 4, 2}}, 1, {}},
        // Props are tried as starts and walked by their own level.
        PathCase{"a_prop_starts_a_path", {{4, 4, 2, true}, {4, 5, 2}, {4, 6, 2}}, 1, {{4, 4}, {4, 5}, {4, 6}}}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct MoveCase {
    const char* name;
    std::vector<Tile> tiles;
    bool move;
};

class HasMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(HasMoveTest, FindsAnyChainOfThree) { EXPECT_EQ(PathFinder::HasMove(boardOf(GetParam().tiles)), GetParam().move); }

INSTANTIATE_TEST_SUITE_P(
    Board, HasMoveTest,
    ::testing::Values(MoveCase{"empty", {}, false}, MoveCase{"a_pair", {{3, 3, 1}, {3, 4, 1}}, false},
                      MoveCase{"a_line", {{3, 3, 1}, {3, 4, 1}, {3, 5, 1}}, true},
                      MoveCase{"a_bent_line", {{3, 3, 1}, {4, 4, 1}, {3, 5, 1}}, true},
                      MoveCase{"three_apart", {{3, 3, 1}, {3, 5, 1}, {3, 7, 1}}, false},
                      MoveCase{"props_do_not_count", {{3, 3, 1}, {3, 4, 1}, {3, 5, 1, true}}, false},
                      MoveCase{"two_pairs_of_two_kinds", {{3, 3, 1}, {3, 4, 1}, {4, 3, 2}, {4, 4, 2}}, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
