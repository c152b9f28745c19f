// The board driven through the real pointer on the headless engine: chains, release rules,
// removal, refill, props, hint, tutorial and the reshuffle of a board without a move.
#include <gtest/gtest.h>


#include <algorithm>
#include <map>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenManager.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/EffectPool.h"
#include "game/core/level/ModeSelection.h"
#include "game/core/board/PathFinder.h"
#include "tests/game/core_board/BoardFixture.h"

namespace boardtest {
namespace {

// ---------------------------------------------------------------- dragging

struct DragCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<Cell> painted;   // kind 1 on a board with no other chain
    std::vector<Cell> path;      // pointer positions, the first pressed
    std::vector<Cell> chain;     // the chain while still held
};

class DragTest : public BoardTest, public ::testing::WithParamInterface<DragCase> {};

// Checks the chain while the pointer is still down, before release rules or removal can change it.
TEST_P(DragTest, ChainFollowsThePointer) {
    StartBoard();
    const DragCase& c = GetParam();
    // All other cells get kinds 2 to 5, so tiles of kind 1 can link only with each other.
    Lay(c.painted);
    Drag(c.path);
    EXPECT_EQ(Chain(), c.chain);
    for (std::size_t i = 0; i < c.chain.size(); ++i) {
        MatchItem& t = item(c.chain[i].first, c.chain[i].second);
        EXPECT_EQ(t.status, ItemStatus::Selected);
        // The position in the chain is counted from 1, so the pressed tile has index 1.
        EXPECT_EQ(t.seleIndex, int(i) + 1);
    }
    EXPECT_TRUE(board().isOperating);
    ASSERT_NE(board().match_black.get(), nullptr);
    EXPECT_TRUE(board().match_black->activeSelf()) << "the board dims while a chain is dragged";
}

// Tiles join when they touch by side or corner and share the kind. Passing over (3,4), which is
// kind 4, leaves the chain at (3,3), and (4,4) can still join diagonally. Returning to the second
// last tile drops the last. In the square, (3,1) touches the last tile (4,1) but is not the second
// last, so the chain of four stays.
INSTANTIATE_TEST_SUITE_P(
    Board, DragTest,
    ::testing::Values(
        DragCase{"straight", {{3, 2}, {3, 3}, {3, 4}}, {{3, 2}, {3, 3}, {3, 4}}, {{3, 2}, {3, 3}, {3, 4}}},
        DragCase{"diagonal_neighbour_joins", {{3, 3}, {4, 4}, {5, 5}}, {{3, 3}, {4, 4}, {5, 5}}, {{3, 3}, {4, 4}, {5, 5}}},
        DragCase{"two_cells_away_does_not_join", {{3, 3}, {3, 5}}, {{3, 3}, {3, 5}}, {{3, 3}}},
        DragCase{"other_kind_is_skipped_and_the_chain_goes_on",
                 {{3, 3}, {4, 4}},
                 {{3, 3}, {3, 4}, {4, 4}},
                 {{3, 3}, {4, 4}}},
        DragCase{"back_onto_second_last_takes_the_last_off",
                 {{3, 1}, {3, 2}, {3, 3}, {3, 4}},
                 {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 3}},
                 {{3, 1}, {3, 2}, {3, 3}}},
        DragCase{"back_step_by_step", {{3, 1}, {3, 2}, {3, 3}, {3, 4}},
                 {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 3}, {3, 2}, {3, 1}}, {{3, 1}}},
        DragCase{"onto_an_earlier_tile_does_nothing", {{3, 1}, {3, 2}, {4, 2}, {4, 1}},
                 {{3, 1}, {3, 2}, {4, 2}, {4, 1}, {3, 1}}, {{3, 1}, {3, 2}, {4, 2}, {4, 1}}},
        DragCase{"back_and_forward_again", {{3, 1}, {3, 2}, {3, 3}}, {{3, 1}, {3, 2}, {3, 3}, {3, 2}, {3, 3}},
                 {{3, 1}, {3, 2}, {3, 3}}},
        DragCase{"corner_to_corner_through_a_diagonal", {{1, 3}, {2, 2}, {3, 1}}, {{1, 3}, {2, 2}, {3, 1}},
                 {{1, 3}, {2, 2}, {3, 1}}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(BoardTest, BackingOffTheLastTileRemovesTheLineToIt) {
    StartBoard();
    Lay({{3, 1}, {3, 2}, {3, 3}});
    Drag({{3, 1}, {3, 2}, {3, 3}});
    // A link's line belongs to the earlier of its two tiles, so the line from (3,2) to (3,3) is
    // found on (3,2).
    EXPECT_EQ(item(3, 2).lines.size(), 1u);
    MoveTo({3, 2});
    EXPECT_TRUE(item(3, 2).lines.empty());
    // The dropped tile returns to its normal state and could be taken into the chain again.
    EXPECT_EQ(item(3, 3).status, ItemStatus::showIng);
    EXPECT_EQ(item(3, 1).lines.size(), 1u) << "the first link stays";
}

TEST_F(BoardTest, AcceptedTilesVibrate) {
    StartBoard();
    Lay({{3, 1}, {3, 2}});
    // Vibrations are recorded by the headless backend only, hence the cast from the general
    // interface.
    auto& host = static_cast<engine::HeadlessBackend&>(engine().backend());
    std::size_t before = host.vibrations().size();
    // The third cell keeps its quiet kind 5, so it is refused and must not vibrate.
    Drag({{3, 1}, {3, 2}, {3, 3}});
    ASSERT_EQ(host.vibrations().size(), before + 2) << "two tiles accepted, the other kind refused";
    EXPECT_EQ(host.vibrations().back(), MatchGame::kVibrateMs);
}

// ---------------------------------------------------------------- release

struct ReleaseCase {
    int length;
    bool removes;
};

class ReleaseTest : public BoardTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Compares a chain that is too short with one that is removed. The first leaves moves, lock and
// tiles as they were; the second costs one move and locks the board until the cascade is over.
TEST_P(ReleaseTest, OnlyChainsOfThreeOrMoreUseAMove) {
    StartBoard();
    auto path = snake(GetParam().length);
    Lay(path);
    Drag(path);
    Release();
    // A removed chain may still be listed right after release, because its tiles leave one at a
    // time. A refused chain must be dropped at once.
    EXPECT_TRUE(board().selectedItems.empty() || GetParam().removes);
    EXPECT_FALSE(board().isOperating);
    EXPECT_FALSE(board().match_black->activeSelf());
    if (!GetParam().removes) {
        EXPECT_EQ(mode().movesUsed, 0);
        EXPECT_TRUE(GameMng::Instance().canOperate);
        for (auto c : path) EXPECT_EQ(item(c.first, c.second).status, ItemStatus::showIng);
        // Waits as long as a removal could take, to show that none was started late.
        engine().step(3.0);
        EXPECT_EQ(mode().delivered, 0);
        return;
    }
    EXPECT_EQ(mode().movesUsed, 1);
    EXPECT_FALSE(GameMng::Instance().canOperate) << "locked while the chain is removed";
    engine().step(4.0);
    // Lengths 3 and 4 make no prop, so the delivered units equal the chain length exactly.
    EXPECT_EQ(mode().delivered, GetParam().length);
    EXPECT_EQ(board().elimination_number, 1);
    EXPECT_TRUE(GameMng::Instance().canOperate);
    ExpectBoardFull();
}

INSTANTIATE_TEST_SUITE_P(Board, ReleaseTest,
                         ::testing::Values(ReleaseCase{1, false}, ReleaseCase{2, false}, ReleaseCase{3, true},
                                           ReleaseCase{4, true}),
                         [](const auto& tc) { return "length_" + std::to_string(tc.param.length); });

TEST_F(BoardTest, ATileReleasedOnItsOwnStartsTheNextChainFresh) {
    StartBoard();
    Lay({{3, 1}, {3, 2}});
    // Kind 6 lies outside the quiet kinds 2 to 5 and differs from the painted 1, so this row forms
    // a second, separate chain.
    for (auto c : std::vector<Cell>{{5, 5}, {5, 6}, {5, 7}}) item(c.first, c.second).Reset(6, board().shopCon.id, c.first, c.second);
    Drag({{3, 1}, {3, 2}});
    Release();
    Drag({{5, 5}, {5, 6}, {5, 7}});
    EXPECT_EQ(Chain(), (std::vector<Cell>{{5, 5}, {5, 6}, {5, 7}})) << "the second drag is not held to the first one's kind";
}

TEST_F(BoardTest, ChainTilesLeaveOneByOneInChainOrder) {
    StartBoard();
    auto path = snake(4);
    Lay(path);
    Drag(path);
    std::vector<MatchItem*> tiles;
    // The tiles are remembered by pointer, because their cells will be emptied and filled again
    // while they are watched.
    for (auto c : path) tiles.push_back(&item(c.first, c.second));
    double t0 = engine().time();  // the release frame starts here
    Release();
    // Each tile bursts with a "bao"; the last one is taken again by the refill in the same frame.
    std::vector<double> burstAt;
    // Ends after four bursts, or after one second if a burst never comes; the count check behind
    // the loop then fails instead of the test hanging.
    while (engine().time() - t0 < 1.0 && burstAt.size() < tiles.size()) {
        int before = Played("bao");
        // One frame at a time, so that two bursts in the same frame would show up as a difference
        // of 2.
        engine().stepFrames(1);
        int now = Played("bao");
        ASSERT_LE(now - before, 1) << "one tile at a time";
        if (now == before) continue;
        burstAt.push_back(engine().time() - t0);
        std::size_t gone = burstAt.size();
        // After burst 2, for example, tiles 0 and 1 must be hidden and tiles 2 and 3 not. The
        // check is left out after the last burst, as the refill may already have reused that tile.
        for (std::size_t i = 0; i < tiles.size() && gone < tiles.size(); ++i)
            EXPECT_EQ(tiles[i]->status == ItemStatus::hide, i < gone) << "after burst " << gone << ", tile " << i;
    }
    ASSERT_EQ(burstAt.size(), tiles.size());
    EXPECT_GE(burstAt[0], MatchGame::kStepTime - 1e-6) << "even the first tile swells first";
    for (std::size_t i = 1; i < burstAt.size(); ++i) {
        // The small allowance absorbs rounding in the summed frame times.
        EXPECT_GE(burstAt[i] - burstAt[i - 1], MatchGame::kStepTime - 1e-6) << "one 0.05 s step after the other";
        // Steps can only be noticed on frame boundaries, so the upper limit leaves two sixtieths
        // of a second on top of the step.
        EXPECT_LE(burstAt[i] - burstAt[i - 1], MatchGame::kStepTime + 2.0 / 60) << "no longer than a step and a frame";
    }
}

TEST_F(BoardTest, ReleasedChainPlaysItsComboSound) {
    StartBoard();
    auto path = snake(4);
    Lay(path);
    Drag(path);
    Release();
    engine().step(1.0);
    EXPECT_EQ(Played("comb_4"), 1);
    // Each of the four tiles bursts with its own sound, while the combo sound is played once for
    // the whole chain.
    EXPECT_EQ(Played("bao"), 4);
}

// ---------------------------------------------------------------- refill

TEST_F(BoardTest, ColumnFallsAndNewTilesComeStackedFromAbove) {
    StartBoard();
    std::vector<Cell> path{{6, 4}, {7, 4}, {8, 4}};
    Lay(path);
    std::vector<MatchItem*> above;
    // Index 0 holds the tile of row 1 and index 4 the tile of row 5, directly above the gap.
    for (int r = 1; r <= 5; ++r) above.push_back(&item(r, 4));
    MatchItem* untouched = &item(4, 1);
    Drag(path);
    // The tile of the bottom cell is kept so that the loop below can tell the refill's new
    // occupant from the one being removed.
    MatchItem* lastRemoved = &item(8, 4);
    Release();
    // Step until the refill put something into the bottom cell of the column.
    for (int i = 0; i < 120 && !(board().ItemAt(8, 4) && board().ItemAt(8, 4) != lastRemoved); ++i) engine().stepFrames(1);
    // Three cells were emptied, so the tile of row 5 lands in row 8. Cells change owner at once,
    // and the glide to the new position follows.
    ASSERT_EQ(board().ItemAt(8, 4), above[4]);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(board().ItemAt(r + 3, 4), above[std::size_t(r - 1)]) << "row " << r << " falls by three";
    // Three new tiles, the lowest first, stacked just above the top row.
    for (int r = 1; r <= 3; ++r) {
        MatchItem& fresh = item(r, 4);
        // The new tile must not be one of the five that fell.
        EXPECT_EQ(std::count(above.begin(), above.end(), &fresh), 0);
        // The new tile for row r starts three rows higher: those for rows 3, 2 and 1 start at rows
        // 0, -1 and -2, so they fall in as one stack.
        EXPECT_NEAR(fresh.node().localPosition().y, BoardShape::CellPosition(r - 3, 4).y, 1e-4) << "row " << r;
    }
    EXPECT_EQ(&item(4, 1), untouched);
    EXPECT_FALSE(untouched->glide) << "a full column is left alone";
    // After the glide time the whole column has to rest at its cells, fallen and new tiles alike.
    engine().step(Grid::kGlideTime + 0.05);
    for (int r = 1; r <= 8; ++r)
        EXPECT_NEAR(item(r, 4).node().localPosition().y, BoardShape::CellPosition(r, 4).y, 1e-4) << "row " << r;
}

TEST_F(BoardTest, RefillsAreRandomNotTheTutorialLayout) {
    StartBoard(false);
    // The fixed layout was used up by the first board, one entry for each of the 52 cells.
    EXPECT_EQ(board().randIndex, 52);
    int before = board().randIndex;
    auto path = std::vector<Cell>{{6, 4}, {7, 4}, {8, 4}};
    for (auto c : path) item(c.first, c.second).Reset(1, board().shopCon.id, c.first, c.second);
    // In the tutorial only highlighted tiles can start a chain, so these three are put into that
    // state by hand.
    for (auto c : path) item(c.first, c.second).Optional(nullptr, 0);
    Drag(path);
    Release();
    engine().step(2.0);
    // Taking a kind from the fixed layout would move this index on.
    EXPECT_EQ(board().randIndex, before) << "the refill draws from the level's kinds";
}

// ---------------------------------------------------------------- props made by chains

struct PropCase {
    int length;
    ItemType made;  // common: none
};

class PropFromChainTest : public BoardTest, public ::testing::WithParamInterface<PropCase> {};

// Follows a prop from the chain that makes it to its own firing. The first loop waits until it is
// placed, the second until it is gone, and the time between is held against the delays.
TEST_P(PropFromChainTest, LongChainsLeaveAPropThatFiresAfterTheRefill) {
    StartBoard();
    auto path = snake(GetParam().length);
    Lay(path);
    Drag(path);
    Release();
    // The prop is placed when the last chain tile is gone, before the columns fall.
    double t0 = engine().time();
    while (engine().time() - t0 < 2.0 && !board().selectedItems.empty()) engine().stepFrames(1);
    // Looked up before the columns fall. Later it might already have fired.
    MatchItem* prop = board().GetProp();
    if (GetParam().made == ItemType::common) {
        EXPECT_EQ(prop, nullptr);
        return;
    }
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->itemType, GetParam().made);
    // The clock starts when the prop is seen, which can be up to a frame after it was placed; the
    // small allowance below takes care of that.
    double placedAt = engine().time();
    // It fires 0.8 s after the refill; a bomb swells 0.6 s first.
    while (engine().time() - placedAt < 2.5 && prop->status != ItemStatus::hide) engine().stepFrames(1);
    double firedAfter = engine().time() - placedAt;
    EXPECT_GE(firedAfter, MatchGame::kPropDelay - 0.02);
    // A bomb is expected after 0.8 + 0.6 = 1.4 s, the other props after 0.8 s, each with 0.1 s to
    // spare.
    double expected = MatchGame::kPropDelay + (GetParam().made == ItemType::bomb ? MatchGame::kPropFlight : 0);
    EXPECT_LE(firedAfter, expected + 0.1);
    // Lets the refill after the firing finish, together with the check for a further prop.
    engine().step(3.0);
    EXPECT_EQ(board().GetProp(), nullptr) << "a prop's own removal makes no new prop";
    EXPECT_EQ(mode().movesUsed, 1) << "firing uses no move";
    EXPECT_TRUE(GameMng::Instance().canOperate);
    ExpectBoardFull();
}

// Four is the longest chain without a prop. Five to eight each make a different one, and 12 shows
// that lengths above 9 stay with threeLines.
INSTANTIATE_TEST_SUITE_P(Board, PropFromChainTest,
                         ::testing::Values(PropCase{4, ItemType::common}, PropCase{5, ItemType::bomb},
                                           PropCase{6, ItemType::horizontal}, PropCase{7, ItemType::vertical},
                                           PropCase{8, ItemType::cross}, PropCase{9, ItemType::threeLines},
                                           PropCase{12, ItemType::threeLines}),
                         [](const auto& tc) { return "length_" + std::to_string(tc.param.length); });

// ---------------------------------------------------------------- prop clear sets

struct ClearCase {
    const char* name;
    // SetProp turns this length into the kind of prop, by the same steps as for a dragged chain.
    int count;  // chain length the prop stands for
    Cell at;
    CellSet cleared;  // the prop's own cell included
    // Number of jian1 effects in the air: two for each cleared line, none for a bomb.
    int beams;
};

// Builds the expected cells of whole rows. The board is not a full rectangle, so each row runs
// from its own first to its own last column.
CellSet rows(std::initializer_list<int> rs) {
    CellSet out;
    for (int r : rs)
        for (int c = BoardShape::FirstColumn(r); c <= BoardShape::LastColumn(r); ++c) out.emplace(r, c);
    return out;
}
// Skips the rows in which the column has no cell.
CellSet column(int c) {
    CellSet out;
    for (int r = 1; r <= 8; ++r)
        if (BoardShape::Exists(r, c)) out.emplace(r, c);
    return out;
}
// The union keeps a shared cell once, as where the two lines of a cross meet.
CellSet join(CellSet a, const CellSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

class ClearSetTest : public BoardTest, public ::testing::WithParamInterface<ClearCase> {};

// Places a prop by hand and fires it without a chain, so the cleared cells come from the prop
// alone. The hidden tiles are checked from both sides: the whole set goes, and nothing else does.
TEST_P(ClearSetTest, PropClearsItsSetAtOnceAndDeliversTheGoods) {
    StartBoard();
    const ClearCase& c = GetParam();
    // No painted cells, so there is no chain on the board besides the prop.
    Lay();
    MatchItem& prop = item(c.at.first, c.at.second);
    prop.SetProp(c.count);
    std::vector<MatchItem*> tiles;
    // Taken before firing, because the cells may no longer lead to these tiles afterwards.
    for (auto cell : c.cleared) tiles.push_back(&item(cell.first, cell.second));
    int delivered = mode().delivered;
    board().ClosePrompt();  // as the drag that made the prop did
    board().PropUse();
    // Only the bomb has a swelling time before it clears; the other props act within the next
    // frame.
    if (prop.itemType == ItemType::bomb) engine().step(MatchGame::kPropFlight + 0.05);
    else engine().stepFrames(1);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->status, ItemStatus::hide) << "cell " << tiles[i]->row << "," << tiles[i]->column;
    int hidden = 0;
    for (const auto& cell : BoardShape::Cells()) {
        MatchItem* t = board().ItemAt(cell.row, cell.column);
        // An empty cell counts like a hidden tile, so the sum covers either state a cleared cell
        // can be in.
        hidden += !t || t->status == ItemStatus::hide;
    }
    EXPECT_EQ(hidden, int(c.cleared.size())) << "nothing outside the set goes";
    EXPECT_EQ(mode().delivered - delivered, int(c.cleared.size()) - 1) << "every cleared tile but the prop delivers";
    EXPECT_EQ(mode().movesUsed, 0);
    int flying = 0;
    // Looks the name up without creating an entry, since a bomb may leave the pool with no jian1
    // effects at all.
    if (auto it = EffectPool::Ins().effects.find("jian1"); it != EffectPool::Ins().effects.end())
        for (auto& ref : it->second) flying += ref && ref->activeSelf();
    EXPECT_EQ(flying, c.beams);
    // Adds up refill delay, fall and the delay before the next prop check, with a second to spare,
    // so the cascade has ended and unlocked the board.
    engine().step(MatchGame::kPropRefillDelay + Grid::kGlideTime + MatchGame::kPropDelay + 1.0);
    ExpectBoardFull();
    EXPECT_TRUE(GameMng::Instance().canOperate);
}

// The bomb takes the 3 x 3 block around it, cut to the board: at (1,3) row 0 and cell (1,2) do not
// exist, which leaves five cells. threeLines takes its own row and both neighbours, so rows 1 and
// 8 give two rows and four beams, and row 4 gives three rows and six beams.
INSTANTIATE_TEST_SUITE_P(
    Board, ClearSetTest,
    ::testing::Values(
        ClearCase{"bomb_in_the_top_corner", 5, {1, 3}, {{1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}}, 0},
        ClearCase{"bomb_in_the_middle", 5, {4, 4},
                  {{3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 4}, {4, 5}, {5, 3}, {5, 4}, {5, 5}}, 0},
        ClearCase{"horizontal_in_row_2", 6, {2, 5}, rows({2}), 2},
        ClearCase{"vertical_in_column_1", 7, {4, 1}, column(1), 2},
        ClearCase{"vertical_in_column_4", 7, {2, 4}, column(4), 2},
        ClearCase{"cross", 8, {4, 4}, join(rows({4}), column(4)), 4},
        ClearCase{"three_lines_in_row_1", 9, {1, 4}, rows({1, 2}), 4},
        ClearCase{"three_lines_in_row_8", 9, {8, 5}, rows({7, 8}), 4},
        ClearCase{"three_lines_in_row_4", 12, {4, 6}, rows({3, 4, 5}), 6}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(BoardTest, ClearSetsComeInBoardOrder) {
    StartBoard();
    Lay();
    MatchItem& prop = item(4, 4);
    prop.SetProp(8);
    auto set = board().GetCrossItem(prop);
    for (std::size_t i = 1; i < set.size(); ++i) {
        // Pairs compare by row first and then by column. The strict comparison also rules out
        // duplicates.
        auto a = std::pair{set[i - 1]->row, set[i - 1]->column}, b = std::pair{set[i]->row, set[i]->column};
        EXPECT_LT(a, b);
    }
    EXPECT_EQ(std::count(set.begin(), set.end(), &prop), 1) << "the prop's cell lies on both lines, counted once";
}

// ---------------------------------------------------------------- hint

TEST_F(BoardTest, HintShowsAfterTwoIdleSeconds) {
    StartBoard();
    std::vector<Cell> path{{5, 2}, {5, 3}, {5, 4}, {5, 5}};
    Lay(path);
    // Stays below the two idle seconds; the next step brings the total to 2.1 s.
    engine().step(1.8);
    EXPECT_FALSE(board().isPrompt);
    EXPECT_TRUE(board().guideItems.empty());
    engine().step(0.3);
    ASSERT_TRUE(board().isPrompt);
    // Compared as sets, because the hint may run along the path from either end.
    EXPECT_EQ(CellsOf(board().guideItems), CellSet(path.begin(), path.end()));
    EXPECT_TRUE(board().match_black->activeSelf());
    EXPECT_EQ(board().guideItems.front()->status, ItemStatus::option);
    // One more tile lights every 0.3 s, each with a line to the next.
    engine().step(MatchItem::kLineTime * 3 + 0.15);
    // The last tile has no successor and therefore no line, so the loop stops one short.
    for (std::size_t i = 0; i + 1 < board().guideItems.size(); ++i) EXPECT_EQ(board().guideItems[i]->lines.size(), 1u);
    for (MatchItem* t : board().guideItems) EXPECT_EQ(t->status, ItemStatus::option);
    // The last tile stays lit 2 s, then the hint fades and the idle clock starts again.
    engine().step(2.1);
    EXPECT_FALSE(board().match_black->activeSelf());
    for (MatchItem* t : board().guideItems) EXPECT_EQ(t->status, ItemStatus::showIng);
    // The idle clock must run again, or the hint would be shown only once.
    EXPECT_TRUE(board().isTimer);
}

TEST_F(BoardTest, TouchingTheBoardClosesTheHint) {
    StartBoard();
    std::vector<Cell> path{{5, 2}, {5, 3}, {5, 4}};
    Lay(path);
    engine().step(2.2);
    ASSERT_TRUE(board().isPrompt);
    // A press already closes the hint. While the finger is down the idle clock stands still, so no
    // new hint can appear in the middle of a drag.
    Press({5, 2});
    EXPECT_FALSE(board().isPrompt);
    EXPECT_TRUE(board().guideItems.empty());
    EXPECT_FALSE(board().isTimer);
    // The single tile is no valid chain, so this release uses no move and goes back to waiting.
    Release();
    EXPECT_TRUE(board().isTimer) << "a release restarts the idle clock";
}

// The key shows the hint at once, well before two idle seconds have passed. The first tap checks
// that it is ignored while no keyboard is reported.
TEST_F(BoardTest, KeyAShowsTheHintWhenAKeyboardIsThere) {
    StartBoard();
    std::vector<Cell> path{{6, 3}, {6, 4}, {7, 5}};
    Lay(path);
    engine().input().simulateKeyTap('a');
    engine().stepFrames(1);
    EXPECT_FALSE(board().isPrompt) << "no keyboard, no key";
    engine().input().setKeyboardPresent(true);
    engine().input().simulateKeyTap('a');
    engine().stepFrames(1);
    ASSERT_TRUE(board().isPrompt);
    EXPECT_EQ(CellsOf(board().guideItems), CellSet(path.begin(), path.end()));
}

// An order side that wants one kind, to see the hint follow the orders.
class WantsKind : public engine::Component, public ModeSelection::OrderSide {
public:
    int kind = 0;
    void Init() override {}
    // Gives the flying effect back straight away, since this order side has nowhere for it to
    // arrive. The effect may be null.
    void GetSynthesis(int, int, engine::Node* fx) override {
        if (fx) EffectPool::Ins().RecoverEffect(*fx);
    }
    void UpdateStep(int) override {}
    // The hint asks for these kinds first, so a single entry is enough to steer it.
    std::vector<int> WaitKinds() const override { return {kind}; }
};

TEST_F(BoardTest, HintPrefersTheKindTheOrdersWant) {
    StartBoard();
    // A long path of kind 1 and a short one of kind 6; the order wants kind 6.
    std::vector<Cell> ones = snake(6);
    // Kind 1 gets six tiles in row 3 and kind 6 only three in row 7, so a hint that went by length
    // alone would pick kind 1.
    Lay(ones);
    std::vector<Cell> sixes{{7, 3}, {7, 4}, {7, 5}};
    for (auto c : sixes) item(c.first, c.second).Reset(6, board().shopCon.id, c.first, c.second);
    engine::Node& customer = *engine().scene().find("ModeSelection/TopGame/Customer");
    // The scene's own order side makes way for the test's, on the same node, and a frame passes
    // before the hint is asked for.
    customer.getComponent<BoardToolOrderSide>()->destroy();
    customer.addComponent<WantsKind>().kind = 6;
    engine().stepFrames(1);
    // Called directly, so the test need not wait for the idle clock.
    board().Prompt();
    EXPECT_EQ(CellsOf(board().guideItems), CellSet(sixes.begin(), sixes.end()));
    customer.getComponent<WantsKind>()->kind = 7;  // no path of it: the longest path of the level's kinds
    board().Prompt();
    EXPECT_EQ(CellsOf(board().guideItems), CellSet(ones.begin(), ones.end()));
}

TEST_F(BoardTest, NoHintWhenNoPathOfThreeExists) {
    StartBoard();
    // Two neighbours are one tile short of a removable chain, and the other cells have no equal
    // neighbour.
    Lay({{5, 2}, {5, 3}});
    board().Prompt();
    EXPECT_TRUE(board().guideItems.empty());
    // Without a path the board must not be dimmed either.
    EXPECT_FALSE(board().match_black->activeSelf());
}

// ---------------------------------------------------------------- tutorial

TEST_F(BoardTest, FirstBoardOfTheTutorialIsTheFixedLayout) {
    StartBoard(false);
    std::size_t i = 0;
    // The layout lists its kinds in the order of BoardShape::Cells(), so one running index is
    // enough to compare them.
    for (const auto& c : BoardShape::Cells()) EXPECT_EQ(item(c.row, c.column).level, MatchGame::kTutorialLayout[i++]);
    // The tutorial hint shows at once, on a path of kind 1.
    engine().stepFrames(2);
    ASSERT_TRUE(board().isPrompt);
    ASSERT_GE(board().guideItems.size(), 3u);
    for (MatchItem* t : board().guideItems) EXPECT_EQ(t->level, 1);
}

TEST_F(BoardTest, DuringTheTutorialOnlyHighlightedTilesCanStartAChain) {
    StartBoard(false);
    engine().stepFrames(2);
    ASSERT_TRUE(board().isPrompt);
    CellSet hinted = CellsOf(board().guideItems);
    // Rows and columns count from 1, so (0,0) stands for no cell found yet.
    Cell outside{0, 0};
    for (const auto& c : BoardShape::Cells())
        if (!hinted.count({c.row, c.column}) && item(c.row, c.column).level != 1) {
            // Neither hinted nor of the hinted kind, so a refused press can only come from the
            // tile not being highlighted.
            outside = {c.row, c.column};
            break;
        }
    Press(outside);
    EXPECT_TRUE(Chain().empty());
    EXPECT_FALSE(board().isOperating);
    Release();
    Cell first{board().guideItems.front()->row, board().guideItems.front()->column};
    Press(first);
    // A highlighted tile starts a chain as usual, which shows that the board itself was not
    // locked.
    EXPECT_EQ(Chain(), std::vector<Cell>{first});
}

TEST_F(BoardTest, FollowingTheTutorialHintPlaysTheFirstMove) {
    StartBoard(false);
    engine().stepFrames(2);
    ASSERT_TRUE(board().isPrompt);
    std::vector<Cell> path;
    // Kept in hint order, because consecutive hint tiles are neighbours and the list can be
    // dragged as it is.
    for (MatchItem* t : board().guideItems) path.emplace_back(t->row, t->column);
    Drag(path);
    EXPECT_EQ(Chain(), path);
    Release();
    engine().step(4.0);
    EXPECT_EQ(mode().movesUsed, 1);
    EXPECT_GE(mode().delivered, int(path.size())) << "a long tutorial chain also leaves a prop that delivers more";
    EXPECT_TRUE(DataManager::IsGuideComplete()) << "the first delivered unit ends the tutorial";
    ExpectBoardFull();
    EXPECT_FALSE(board().isPrompt) << "from now on the hint waits for two idle seconds";
}

TEST_F(BoardTest, LaterBoardsAreRandom) {
    StartBoard(false);
    // The second Init comes while the tutorial is still unfinished, so it is the used-up layout
    // and not the finished tutorial that makes the board random.
    board().Init();
    int same = 0;
    std::size_t i = 0;
    // Counts the cells that happen to have the tutorial's kind. Some will match by chance, but a
    // repeated layout would match in all 52.
    for (const auto& c : BoardShape::Cells()) same += item(c.row, c.column).level == MatchGame::kTutorialLayout[i++];
    EXPECT_LT(same, 40) << "a second board is drawn, not the tutorial again";
}

TEST_F(BoardTest, NewTilesFollowTheLevelsWeightsOfKinds) {
    // "1, 1, 2": the board's own refill draws kind 1 about twice as often as kind 2.
    StartBoard();
    // The board draws from its own levelCon, so changing it here is enough and the table stays as
    // it is.
    board().levelCon.random = {1, 1, 2};
    // A fixed seed makes the drawn kinds the same on each run, so the ratio below cannot fail by
    // bad luck.
    engine().random().seed(20240611);
    std::map<int, int> counts;
    // 300 rounds of 52 cells are 15600 tiles, about 10400 of kind 1 and 5200 of kind 2, enough to
    // hold the ratio within 0.1 of 2.
    for (int round = 0; round < 300; ++round) {
        for (const auto& c : BoardShape::Cells()) {
            item(c.row, c.column).Hide();
            // The cell must let go of its tile as well, so that SupplementColumn finds it empty
            // and fills it.
            board().GridAt(c.row, c.column)->item = nullptr;
        }
        for (int column = 1; column <= BoardShape::kColumns; ++column) board().SupplementColumn(column);
        for (const auto& c : BoardShape::Cells()) ++counts[item(c.row, c.column).level];
    }
    ASSERT_EQ(counts.size(), 2u) << "only the listed kinds";
    EXPECT_NEAR(double(counts[1]) / counts[2], 2.0, 0.1);
}

// ---------------------------------------------------------------- a board without a move

// The tutorial layout replaced by one where no kind has two tiles side by side.
class StuckBoardTest : public BoardTest {
protected:
    // Builds the scene by hand instead of through StartBoard, because the layout in guiId has to
    // be replaced after the board component exists and before Init lays it out. The tutorial is
    // not marked complete, so Init uses that layout.
    void StartStuck() {
        engine::Node& modes = engine().scene().createChild("ModeSelection");
        // The order side sits below ModeSelection at TopGame/Customer, the same path the board
        // scene uses.
        modes.createChild("TopGame").createChild("Customer").addComponent<BoardToolOrderSide>();
        modes.addComponent<ModeSelection>();
        engine::Node& obj = engine().scene().addChild(BoardArt::MakeGameObj(engine()));
        MatchGame& b = obj.addComponent<MatchGame>();
        std::size_t i = 0;
        for (const auto& c : BoardShape::Cells()) b.guiId[i++] = quietKind(c.row, c.column);
        GameMng::Instance().gModel = GameModel(1, 1);
        // The fixture's board() goes through GameMng, so the match has to be registered before its
        // helpers can be used.
        GameMng::Instance().SetMatch(&b);
        b.Init();
        ModeSelection::Ins()->Init();
    }
    // A multiset ignores positions but keeps counts, so it stays equal when tiles are only moved
    // around.
    std::multiset<int> Kinds() {
        std::multiset<int> out;
        for (const auto& c : BoardShape::Cells()) out.insert(item(c.row, c.column).level);
        return out;
    }
};

TEST_F(StuckBoardTest, BoardWithoutAMoveAtInitIsReshuffled) {
    StartStuck();
    std::multiset<int> before;
    std::size_t i = 0;
    // Takes the kinds from the layout rather than from the board, which has already been
    // reshuffled by now.
    for (const auto& c : BoardShape::Cells()) before.insert(board().guiId[i++]), (void)c;
    EXPECT_EQ(Kinds(), before) << "the tiles it holds, shuffled, not new ones";
    EXPECT_FALSE(GameMng::Instance().canOperate) << "locked while the tiles move";
    // The new arrangement is already decided when Init returns; only the movement to the cells
    // takes time.
    EXPECT_TRUE(board().HasMove()) << "the new arrangement has a chain of three";
    engine().step(MatchGame::kShuffleTime + 0.05);
    EXPECT_TRUE(GameMng::Instance().canOperate);
    EXPECT_EQ(mode().movesUsed, 0) << "a reshuffle is free";
    ExpectBoardFull();
}

TEST_F(StuckBoardTest, BoardLeftWithoutAMoveAfterACascadeIsReshuffled) {
    StartBoard();
    // Only quiet kinds, so no two equal tiles touch; the assertion after it confirms the starting
    // point.
    Lay();
    ASSERT_FALSE(board().HasMove());
    // A cascade keeps the board locked, and that state is imitated here before its last step is
    // called.
    GameMng::Instance().canOperate = false;
    board().PropUse();  // what runs 0.8 s after a refill: no prop, so the cascade ends
    EXPECT_TRUE(board().HasMove());
    EXPECT_FALSE(GameMng::Instance().canOperate);
    engine().step(MatchGame::kShuffleTime + 0.05);
    EXPECT_TRUE(GameMng::Instance().canOperate);
    EXPECT_EQ(mode().movesUsed, 0);
    EXPECT_TRUE(board().isTimer) << "the idle clock runs again";
}

// CarryOn continues a level that had ended. A stuck board is reshuffled before the player gets
// control back, and a board with a chain to make is left as it is and unlocked at once.
TEST_F(StuckBoardTest, ARevivedBoardWithoutAMoveIsReshuffledFirst) {
    struct Case {
        const char* what;
        std::vector<Cell> painted;  // a chain of three, or none
        bool reshuffles;
    } cases[] = {
        {"no move left", {}, true},
        {"a chain to make", {{4, 3}, {4, 4}, {4, 5}}, false},
    };
    StartBoard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Laid afresh for each case, so the second does not inherit the shuffled tiles of the
        // first.
        Lay(c.painted);
        std::vector<int> before;
        for (const auto& cell : BoardShape::Cells()) before.push_back(item(cell.row, cell.column).level);
        GameMng& gm = GameMng::Instance();
        // Sets up the state of an ended level: marked as over and locked.
        gm.levelEnd = true;
        gm.canOperate = false;
        gm.CarryOn();
        EXPECT_FALSE(gm.levelEnd);
        EXPECT_TRUE(board().HasMove());
        std::vector<int> after;
        for (const auto& cell : BoardShape::Cells()) after.push_back(item(cell.row, cell.column).level);
        // Compares the kinds cell by cell, so a tile that changed places counts as a change
        // although the same kinds are still there.
        EXPECT_EQ(after != before, c.reshuffles);
        EXPECT_EQ(gm.canOperate, !c.reshuffles) << "locked while the tiles move";
        engine().step(MatchGame::kShuffleTime + 0.05);
        // Both cases must end unlocked, whether or not tiles had to move first.
        EXPECT_TRUE(gm.canOperate);
    }
}

TEST_F(StuckBoardTest, KindsThatCannotMakeAChainStillUnlockTheBoard) {
    StartBoard();
    Lay();
    board().levelCon.random.clear();
    // 300 different kinds with equal weight make a chain of three unlikely even when new kinds are
    // drawn.
    for (int k = 100; k < 400; ++k) board().levelCon.random.push_back(k);
    for (std::size_t i = 0; i < BoardShape::Cells().size(); ++i) {
        auto c = BoardShape::Cells()[i];
        // Gives each of the 52 tiles a kind of its own, 100 to 151, so no rearrangement of these
        // tiles can produce a chain.
        item(c.row, c.column).Reset(100 + int(i), board().shopCon.id, c.row, c.column);
    }
    board().PropUse();
    engine().step(MatchGame::kShuffleTime + 0.05);
    EXPECT_TRUE(GameMng::Instance().canOperate);
    // Either end is accepted: the board reports that its kinds cannot make a chain, or it has
    // found an arrangement with a move. What must not happen is a board that stays locked.
    EXPECT_TRUE(log_.contains("cannot make a chain of three") || board().HasMove());
}

}  // namespace
}  // namespace boardtest
