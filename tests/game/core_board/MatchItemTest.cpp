// Tile looks and lines: the angle table, the line copies, and the states a tile goes through.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "tests/game/core_board/BoardFixture.h"

namespace boardtest {
namespace {

// The source tile is fixed at (4, 4), so the target cell alone sets the direction. (3, 4) is 0
// degrees, (3, 3) is 45, and going on round the neighbours adds 45 a step, up to 315 for (3, 5).
struct AngleCase {
    Cell to;
    float angle;
    bool straight;
    float lineScale;  // 0: no line length to check (not a neighbour)
};

class LineTest : public BoardTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(LineTest, PointsFromTheTileToItsNeighbour) {
    StartBoard();
    const AngleCase& c = GetParam();
    MatchItem& from = item(4, 4);
    MatchItem& to = item(c.to.first, c.to.second);
    // Starts as the opposite of the expected value, so the check below passes only if GetAngle
    // really writes its output argument.
    bool straight = !c.straight;
    EXPECT_FLOAT_EQ(from.GetAngle(from, to, straight), c.angle);
    EXPECT_EQ(straight, c.straight);
    // The (6, 4) case ends here: two cells away it still gets an angle, 0, but does not count as
    // straight, and no line is drawn to it.
    if (c.lineScale == 0) return;
    from.SetLine(to, 3.f);
    ASSERT_EQ(from.lines.size(), 1u);
    engine().step(0.2);
    engine::Node& line = *from.lines.back().get();
    EXPECT_FLOAT_EQ(line.localEulerAngles().z, c.angle);
    // A diagonal neighbour lies farther off, so its line is stretched more: 0.65 against 0.47 for
    // a straight one.
    EXPECT_NEAR(line.localScale().y, c.lineScale, 1e-4);
    EXPECT_NEAR(line.position().x, from.node().position().x, 1e-4);
    EXPECT_NEAR(line.position().y, from.node().position().y, 1e-4);
    from.ResetLine();
    // One frame passes before the check. The list and the cloned child node are checked
    // separately, since an emptied list would not show that the clone has left the tile.
    engine().stepFrames(1);
    EXPECT_TRUE(from.lines.empty());
    EXPECT_EQ(from.node().find("line(Clone)"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Tile, LineTest,
    ::testing::Values(AngleCase{{3, 4}, 0, true, 0.47f}, AngleCase{{3, 3}, 45, false, 0.65f},
                      AngleCase{{4, 3}, 90, true, 0.47f}, AngleCase{{5, 3}, 135, false, 0.65f},
                      AngleCase{{5, 4}, 180, true, 0.47f}, AngleCase{{5, 5}, 225, false, 0.65f},
                      AngleCase{{4, 5}, 270, true, 0.47f}, AngleCase{{3, 5}, 315, false, 0.65f},
                      AngleCase{{6, 4}, 0, false, 0}),
    [](const auto& tc) {
        return "to_" + std::to_string(tc.param.to.first) + "_" + std::to_string(tc.param.to.second);
    });

TEST_F(BoardTest, TileStatesShowWhatTheyMean) {
    StartBoard();
    MatchItem& t = item(5, 5);
    // A lambda, so that the sorting order is read afresh after each change of state.
    auto order = [&] { return t.icon->getComponent<engine::SpriteRenderer>()->sortingOrder(); };
    EXPECT_EQ(t.status, ItemStatus::showIng);
    EXPECT_EQ(order(), MatchItem::kNormalOrder);
    EXPECT_FALSE(t.icon_bg->activeSelf());

    t.Optional(nullptr, 0);
    EXPECT_EQ(t.status, ItemStatus::option);
    EXPECT_EQ(order(), MatchItem::kHighlightOrder) << "above the dimming overlay";
    EXPECT_TRUE(t.icon_bg->activeSelf());

    t.Selected(4);
    EXPECT_EQ(t.status, ItemStatus::Selected);
    EXPECT_EQ(t.seleIndex, 4);
    ASSERT_TRUE(t.text);
    EXPECT_TRUE(t.text->activeSelf());
    EXPECT_EQ(t.text->findComponentInChildren<engine::ui::Text>()->text(), "4");
    EXPECT_TRUE(t.quanquan->activeSelf());
    EXPECT_EQ(Played("link"), 1);
    t.Selected(9);
    EXPECT_EQ(t.seleIndex, 4) << "a chained tile keeps its place";

    t.Show(false);
    EXPECT_EQ(t.status, ItemStatus::showIng);
    EXPECT_FALSE(t.text->activeSelf());
    EXPECT_FALSE(t.icon_bg->activeSelf());
    EXPECT_EQ(order(), MatchItem::kNormalOrder);

    t.Hide();
    EXPECT_EQ(t.status, ItemStatus::hide);
    EXPECT_FALSE(t.node().activeSelf());
}

TEST_F(BoardTest, PropsTakeTheirPictureAndKind) {
    StartBoard();
    struct {
        int count;
        ItemType type;
    } cases[] = {{5, ItemType::bomb}, {6, ItemType::horizontal}, {7, ItemType::vertical}, {8, ItemType::cross},
                 {9, ItemType::threeLines}, {15, ItemType::threeLines}};
    // The cases share one board and one tile, so from the second case on SetProp acts on a tile
    // that is already a prop.
    for (auto c : cases) {
        SCOPED_TRACE(c.count);
        MatchItem& t = item(4, 4);
        int level = t.level;
        t.SetProp(c.count);
        EXPECT_EQ(t.itemType, c.type);
        EXPECT_EQ(t.level, level) << "a prop keeps the level its tile had";
        EXPECT_EQ(t.status, ItemStatus::showIng);
        EXPECT_NE(t.node().name().find("_4_4"), std::string::npos);
        auto& sprite = t.icon->getComponent<engine::SpriteRenderer>()->sprite();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the rest of the path is left open.
        EXPECT_EQ(sprite.path.rfind("Texture/prop/" + std::to_string(int(c.type)), 0), 0u) << sprite.path;
    }
}

}  // namespace
}  // namespace boardtest
