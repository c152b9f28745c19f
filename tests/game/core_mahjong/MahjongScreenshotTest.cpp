// A picture of a table level in play, written to $SHOPLINK_SHOT_DIR, else the working
// directory: the table's felt shows where the scene lays the table, and both ordering seats
// show their goods bubble above the board.

#include <cstdlib>
#include <filesystem>

#include "engine/render/Image.h"
#include "engine/scene/Camera.h"
#include "game/config/ShopConfig.h"
#include "game/core/mahjong/MajiangTask.h"
#include "tests/game/core_level/LevelFixture.h"

namespace leveltest {
namespace {

class MahjongShotTest : public LevelTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = LevelTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
};

TEST_F(MahjongShotTest, TableLevelShowsTheTableAndTheOrderingSeats) {
    int shop = 0;
    for (const ShopConfig& s : ShopConfig::Datas())
        if (s.shoptype == 2) shop = s.id;
    ASSERT_NE(shop, 0);
    Build();
    Enter(shop, 1);
    engine().step(0.5);
    const char* dir = std::getenv("SHOPLINK_SHOT_DIR");
    std::filesystem::path p = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::filesystem::create_directories(p);
    p /= "mahjong_table_level.png";
    ASSERT_TRUE(engine().screenshot(p.string()));
    engine::Image img;
    ASSERT_TRUE(engine::loadImageFile(p.string(), img));

    engine::Camera* cam = engine::Camera::main(engine());
    ASSERT_NE(cam, nullptr);
    auto at = [&](engine::Vec3 world) {
        engine::Vec2 s = cam->worldToScreen(world);
        const uint8_t* px = img.pixel(int(s.x), int(s.y));
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    // Felt green in the middle of the table, a little left of the centre (clear of its tiles).
    auto felt = at(ControlMahjong::Ins()->Majiangzhuo->position() + engine::Vec3{0.6f, 0.1f, 0});
    EXPECT_GT(felt[1], felt[0] + 40) << "felt is green: " << felt[0] << "," << felt[1] << "," << felt[2];
    for (MajiangTask* seat : ControlMahjong::Ins()->ShownSeats()) {
        engine::Node* bubble = seat->node().find("Taskimg/NeedCommodity");
        ASSERT_NE(bubble, nullptr);
        auto top = at(bubble->position() + engine::Vec3{0, 0.5f, 0});  // the bubble between its rim and the goods
        EXPECT_GT(top[0] + top[1] + top[2], 600) << seat->node().name();
    }
}

}  // namespace
}  // namespace leveltest
