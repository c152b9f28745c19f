// Pictures of the board at the moments a player looks at most: before a drag, in the middle
// of a chain of five, and after the refill with the bomb that chain left. Written to
// $SHOPLINK_SHOT_DIR, else the working directory (ctest runs tests in the build tree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Image.h"
#include "tests/game/core_board/BoardFixture.h"

namespace boardtest {
namespace {

class BoardScreenshotTest : public BoardTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = BoardTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    std::filesystem::path Shot(const std::string& name) {
        const char* dir = std::getenv("SHOPLINK_SHOT_DIR");
        std::filesystem::path p = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
        std::filesystem::create_directories(p);
        p /= name;
        EXPECT_TRUE(engine().screenshot(p.string())) << p;
        return p;
    }
    // The picture is a board: it was written, and it is not one flat colour.
    void ExpectPicture(const std::filesystem::path& p) {
        engine::Image img;
        ASSERT_TRUE(engine::loadImageFile(p.string(), img)) << p;
        EXPECT_EQ(img.width, 1080);
        EXPECT_EQ(img.height, 1920);
        std::set<uint32_t> colours;
        for (int y = 1000; y < 1800; y += 37)
            for (int x = 60; x < 1020; x += 41) {
                const uint8_t* px = img.pixel(x, y);
                colours.insert(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
            }
        EXPECT_GT(colours.size(), 20u) << "the board area shows tiles";
    }
};

TEST_F(BoardScreenshotTest, BeforeADragMidChainAndAfterTheRefill) {
    StartBoard();
    auto path = snake(5);
    for (auto c : path) item(c.first, c.second).Reset(1, board().shopCon.id, c.first, c.second);
    engine().step(0.3);
    ExpectPicture(Shot("board_before_drag.png"));

    Drag(path);
    engine().step(0.35);  // the last link finishes growing
    ExpectPicture(Shot("board_chain_of_five.png"));

    Release();
    double t0 = engine().time();
    while (engine().time() - t0 < 2.0 && !board().selectedItems.empty()) engine().stepFrames(1);
    ASSERT_NE(board().GetProp(), nullptr);
    EXPECT_EQ(board().GetProp()->itemType, ItemType::bomb);
    engine().step(0.55);  // the columns have fallen; the bomb fires at 0.8 s
    ExpectPicture(Shot("board_after_refill_with_bomb.png"));
}

}  // namespace
}  // namespace boardtest
