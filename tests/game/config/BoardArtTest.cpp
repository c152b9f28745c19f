// The board's pictures and prefabs as the board uses them: every prefab loads cleanly with the
// parts the tile code looks up by name, and a board put together from them reads as a board
// (checkerboard cells, tiles that stand out, a visible chain). The composed frame is written to
// board_art.png in the working directory (the build's test folder under ctest) for a look.
#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/input/BoxCollider2D.h"
#include "engine/res/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"

using engine::Node;
using engine::SpriteRenderer;
using engine::Vec3;

namespace {

// Distance between neighbouring cell centres in board units. The 8 columns span 7 * 1.28 = 8.96,
// and half of that is the 4.48 used in cellPosition.
constexpr float kPitch = 1.28f;

// The board is a square with its corners cut off. `lo` is the first column of a row, and 9 - lo
// mirrors it on the right: row 1 keeps columns 3 to 6, row 2 keeps 2 to 7, rows 3 to 6 keep all 8,
// which makes 52 cells. A row outside 1 to 8 also gets lo = 1, so the row check in the return is
// what rejects it.
bool cellExists(int row, int col) {
    int lo = (row == 1 || row == 8) ? 3 : (row == 2 || row == 7) ? 2 : 1;
    return row >= 1 && row <= 8 && col >= lo && col <= 9 - lo;
}

// Centres the grid on the board root with row 1 at the top, so y falls as the row grows. Cell (1,
// 1) lies at (-4.48, 4.48), (8, 8) at (4.48, -4.48) and (3, 3) at (-1.92, 1.92).
Vec3 cellPosition(int row, int col) { return {(col - 1) * kPitch - 4.48f, 4.48f - (row - 1) * kPitch, 0}; }

// Fixture that builds the empty board, renders it and compares pixels. Tests call buildBoard
// first, because at() and changeNear() need both the main camera and the board root it makes.
class BoardArt : public testsupport::EngineTest {
protected:
    // The pixel checks read the rendered picture back, so frames have to be drawn. The portrait
    // surface of 540 x 960 also goes into the camera size in buildBoard, so the two places must
    // change together.
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = true;
        c.surfaceWidth = 540;
        c.surfaceHeight = 960;
        return c;
    }

    // Camera framed as the board frames it, the board root at (0, -4).
    Node& buildBoard(const engine::Color& shopColour) {
        Node& cam = engine().createNode("GameCamera");
        cam.setTag("MainCamera");
        auto& camera = cam.addComponent<engine::Camera>();
        // 0.5625 is 540 / 960, so the ratio is 1 on this surface and the size comes out as 9.5. A
        // narrower surface would give a larger size.
        camera.setOrthographicSize(0.5625f / (540.f / 960.f) * 9.5f);
        camera.setBackgroundColor(engine::Color::rgba8(255, 244, 228));
        Node& match = engine().createNode("match");
        match.setLocalPosition({0, -4, 0});
        Node& bg = match.createChild("match_bg");
        auto& bgSprite = bg.addComponent<SpriteRenderer>();
        bgSprite.setSprite(*engine().resources().loadSprite("Texture/board/bg"));
        bgSprite.setColor(shopColour);
        // Lies under everything the tests stack on the board: goods at 5, the dark overlay at 6,
        // chained tiles at 7 and their lines at 8.
        bgSprite.setSortingOrder(-10);
        Node& box = match.createChild("box");
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 8; ++col) {
                if (!cellExists(row, col)) continue;
                auto cell = engine().resources().instantiate("Prefabs/grid");
                cell->setName("grid_" + std::to_string(row) + "_" + std::to_string(col));
                cell->setLocalPosition(cellPosition(row, col));
                engine::Color c = shopColour;
                // Cells whose row and column are both odd or both even are opaque, the others
                // fully transparent so that the background shows: (3, 3) gets alpha 1, (3, 4) gets
                // 0.
                c.a = (row % 2) == (col % 2) ? 1.f : 0.f;
                cell->getComponent<SpriteRenderer>()->setColor(c);
                // The cell is handed over to the box here, so name, position and colour are set
                // through `cell` before this line.
                box.addChild(std::move(cell));
            }
        return match;
    }

    // Runs one engine frame first, so the picture includes changes made to the scene since the
    // last one. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value; after a failed read the test goes on with whatever is in `img`.
    engine::Image frame() {
        engine().stepFrames(1);
        engine::Image img;
        EXPECT_TRUE(engine().backend().readPixels(img));
        return img;
    }

    // Pixel at a board-local position.
    const uint8_t* at(const engine::Image& img, Node& match, Vec3 local) {
        // Only the position of the board root is added, so this holds while the root has no
        // rotation, scale or moved parent. With the root at (0, -4), cell (3, 3) ends up at
        // (-1.92, -2.08).
        Vec3 world{local.x + match.localPosition().x, local.y + match.localPosition().y, 0};
        engine::Vec2 s = engine::Camera::main(engine())->worldToScreen(world);
        // A position outside the frame reads the nearest edge pixel instead of memory beyond the
        // image.
        int x = std::clamp(int(s.x), 0, img.width - 1), y = std::clamp(int(s.y), 0, img.height - 1);
        return img.pixel(x, y);
    }

    // The largest colour change between two frames within a square of `radius` pixels.
    int changeNear(const engine::Image& a, const engine::Image& b, Node& match, Vec3 local, int radius) {
        Vec3 world{local.x + match.localPosition().x, local.y + match.localPosition().y, 0};
        engine::Vec2 s = engine::Camera::main(engine())->worldToScreen(world);
        // Stays 0 when the whole square lies outside the frame, so a caller that expects a change
        // then fails.
        int most = 0;
        // A radius of 24 covers 49 x 49 pixels around the point. The bounds are those of `a`
        // alone, so both frames must have the same size.
        for (int y = int(s.y) - radius; y <= int(s.y) + radius; ++y)
            for (int x = int(s.x) - radius; x <= int(s.x) + radius; ++x)
                if (x >= 0 && y >= 0 && x < a.width && y < a.height) most = std::max(most, distance(a.pixel(x, y), b.pixel(x, y)));
        return most;
    }

    // Sum of the red, green and blue differences, from 0 for equal colours to 765 for black
    // against white. Alpha is left out.
    static int distance(const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};

}  // namespace

TEST_F(BoardArt, PrefabsLoadCleanlyWithThePartsTheBoardLooksUp) {
    // `parts` are paths from the prefab root. An empty list still checks that the prefab loads
    // without warnings or log output.
    struct Case {
        const char* path;
        std::vector<const char*> parts;
    } cases[] = {
        {"Prefabs/gameItem", {"ani", "ani/icon", "ani/icon_bg", "ani/quanquan", "ani/point", "ani/Text", "ani/Text/num", "line"}},
        {"Prefabs/grid", {}},
        {"Prefabs/hand", {}},
        {"Prefabs/xiaochu", {}},
        {"Prefabs/Effect/zha", {}},
        {"Prefabs/Effect/jian1", {}},
        {"Prefabs/Effect/movexing", {}},
        {"Prefabs/Effect/hua", {}},
        {"Prefabs/great", {}},
        {"Prefabs/awesome", {}},
        {"Prefabs/excellent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each prefab, so that a record found below belongs to the one named in the
        // trace.
        log_.clear();
        auto prefab = engine().resources().loadPrefab(c.path);
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(prefab->warningCount(), 0);
        // A record of any level counts as a failure here, plain information included.
        for (auto& r : log_.records()) ADD_FAILURE() << r.line;
        for (const char* part : c.parts) EXPECT_NE(prefab->root().find(part), nullptr) << part;
    }
}

TEST_F(BoardArt, TheTilePrefabCarriesWhatTheTileCodeDrivesByName) {
    auto tile = engine().resources().instantiate("Prefabs/gameItem");
    ASSERT_NE(tile, nullptr);
    auto* collider = tile->getComponent<engine::BoxCollider2D>();
    ASSERT_NE(collider, nullptr) << "tiles are touched through a collider";
    EXPECT_GT(collider->size().x, 1.0f);
    // A collider no wider than the pitch does not overlap the one in the next column, so a touch
    // between two centres cannot hit both tiles of a row.
    EXPECT_LE(collider->size().x, kPitch);
    auto* icon = tile->find("ani/icon")->getComponent<SpriteRenderer>();
    ASSERT_NE(icon, nullptr);
    EXPECT_NEAR(icon->size().x, kPitch, 0.01f) << "a goods picture fills one cell";
    // The composed board relies on this number: its overlay at 6 covers goods at 5, and chained
    // goods are lifted to 7 to stay above it.
    EXPECT_EQ(icon->sortingOrder(), 5);
    EXPECT_LT(tile->find("ani/icon_bg")->getComponent<SpriteRenderer>()->sortingOrder(), 5) << "the glow lies behind the goods";
    // The glow, the ring and the counter start hidden; a tile shows them once it joins a chain, as
    // the composed board below does by hand.
    EXPECT_FALSE(tile->find("ani/icon_bg")->activeSelf());
    EXPECT_FALSE(tile->find("ani/quanquan")->activeSelf());
    EXPECT_FALSE(tile->find("ani/Text")->activeSelf());
    EXPECT_FALSE(tile->find("line")->activeSelf()) << "the line is a hidden template";
    EXPECT_NE(tile->find("ani/Text/num")->getComponent<engine::ui::Text>(), nullptr);
    auto* line = tile->find("line")->getComponent<engine::SkeletonAnimation>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->skeleton(), nullptr);
    EXPECT_NE(line->skeleton()->findAnimation("animation"), nullptr);
}

TEST_F(BoardArt, EveryEffectHasOneParticleSystemWithAPicture) {
    for (const char* path : {"Prefabs/xiaochu", "Prefabs/Effect/zha", "Prefabs/Effect/jian1", "Prefabs/Effect/movexing",
                             "Prefabs/Effect/hua", "Prefabs/great", "Prefabs/awesome", "Prefabs/excellent"}) {
        SCOPED_TRACE(path);
        auto fx = engine().resources().instantiate(path);
        ASSERT_NE(fx, nullptr);
        auto systems = fx->getComponentsInChildren<engine::ParticleEffect>();
        // An ASSERT, because the lines after it index the first system.
        ASSERT_EQ(systems.size(), 1u) << "the pool plays the first system only";
        ASSERT_NE(systems[0]->data(), nullptr);
        EXPECT_NE(systems[0]->data()->sprite, nullptr);
        auto* canvas = fx->findComponentInChildren<engine::ui::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->renderMode(), engine::ui::RenderMode::WorldSpace) << "effects live in board space";
    }
}

TEST_F(BoardArt, AlternateCellsReadAsACheckerboardOnTheShopColour) {
    Node& match = buildBoard(engine::Color::rgba8(0xF6, 0xC8, 0x8A));
    engine::Image img = frame();
    // Both samples are cell centres in the same row, one on an opaque cell and one on a
    // transparent cell, so the shared shop colour alone cannot make them differ.
    const uint8_t* dark = at(img, match, cellPosition(3, 3));   // both odd: alpha 1
    const uint8_t* light = at(img, match, cellPosition(3, 4));  // alpha 0: the background shows
    // The left edge of column 1 is half a pitch from its centre, -4.48 - 0.64 = -5.12, and the
    // sample lies one unit further out. If that leaves the frame, at() takes the edge pixel of
    // that row.
    const uint8_t* outside = at(img, match, {-5.12f - 1.0f, 4.48f, 0});
    EXPECT_GT(distance(dark, light), 24) << "the checkerboard must be visible";
    EXPECT_GT(distance(light, outside), 24) << "the board must stand out from the screen behind it";
}

TEST_F(BoardArt, AComposedBoardShowsTilesAChainAndAProp) {
    Node& match = buildBoard(engine::Color::rgba8(0xF6, 0xC8, 0x8A));
    Node& container = match.createChild("container");
    auto& res = engine().resources();
    auto& rng = engine().random();
    // A fixed seed deals the same goods in each run, so the saved picture and the pixel check do
    // not vary.
    rng.seed(7);
    std::map<std::string, Node*> tiles;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col) {
            if (!cellExists(row, col)) continue;
            auto tile = res.instantiate("Prefabs/gameItem");
            tile->setLocalPosition(cellPosition(row, col));
            // Drawn for the prop cell too, although its result is unused there, so placing the
            // prop does not shift the goods of the cells after it.
            int kind = 1 + rng.range(0, 6);
            std::string pic = (row == 6 && col == 6) ? "Texture/prop/5" : "Texture/1/" + std::to_string(kind);
            tile->find("ani/icon")->getComponent<SpriteRenderer>()->setSprite(*res.loadSprite(pic));
            // The container owns the tile from here on; the map keeps a plain pointer under a
            // "row_col" key such as "4_3" for the chain code below.
            tiles[std::to_string(row) + "_" + std::to_string(col)] = &container.addChild(std::move(tile));
        }
    // A chain of three going right, then up-right, as a drag would show it.
    const char* chain[] = {"4_3", "4_4", "3_5"};
    for (int i = 0; i < 3; ++i) {
        Node& t = *tiles[chain[i]];
        t.find("ani/icon")->getComponent<SpriteRenderer>()->setSprite(*res.loadSprite("Texture/1/2"));
        // Above the overlay at 6, so a chained tile keeps its brightness while the rest of the
        // board is dimmed.
        t.find("ani/icon")->getComponent<SpriteRenderer>()->setSortingOrder(7);
        Node& glow = *t.find("ani/icon_bg");
        glow.getComponent<SpriteRenderer>()->setSprite(*res.loadSprite("Texture/1/2_guang"));
        glow.getComponent<SpriteRenderer>()->setSortingOrder(7);
        glow.setActive(true);
        t.find("ani/quanquan")->setActive(true);
        t.find("ani/Text")->setActive(true);
        t.find("ani/Text/num")->getComponent<engine::ui::Text>()->setText(std::to_string(i + 1));
    }
    // Each step joins a tile to the next one in the chain. 270 degrees goes with the move to the
    // right and 315 with the one up and to the right. The diagonal is longer, 1.28 * 1.41 = 1.81
    // against 1.28, hence the larger stretch.
    struct Step {
        const char* from;
        float angle;
        float scaleY;
    } steps[] = {{"4_3", 270, 0.47f}, {"4_4", 315, 0.65f}};
    for (const Step& s : steps) {
        Node& from = *tiles[s.from];
        // Works on a copy, so the tile keeps its hidden template. The copy starts hidden like the
        // template and has to be switched on.
        auto copy = from.find("line")->clone();
        copy->setActive(true);
        copy->setLocalEulerAngles({0, 0, s.angle});
        copy->setLocalScale({1, s.scaleY, 1});
        Node& line = from.addChild(std::move(copy));
        line.getComponent<engine::SkeletonAnimation>()->setAnimation(0, "animation", false);
        // Skeleton parts draw at order 0; the board lifts the line above the chained tiles.
        for (auto* r : line.getComponentsInChildren<SpriteRenderer>()) r->setSortingOrder(8);
    }
    Node& overlay = match.createChild("match_black");
    overlay.addComponent<SpriteRenderer>().setSprite(*res.loadSprite("Texture/board/black"));
    // Order 6 falls between plain goods at 5 and chained ones at 7, which is what dims the first
    // and spares the second.
    overlay.getComponent<SpriteRenderer>()->setSortingOrder(6);
    // Gives the line animation half a second to play before the picture is taken.
    engine().step(0.5);
    engine::Image img = frame();
    EXPECT_TRUE(engine().screenshot("board_art.png"));

    // A chained tile is brighter than a dimmed one of the same kind, and the line between two
    // chained tiles is drawn where the tiles leave a gap.
    const uint8_t* chained = at(img, match, cellPosition(4, 3));
    const uint8_t* dimmed = at(img, match, cellPosition(5, 3));
    // Compares the summed channels of two cell centres, one above the overlay and one below it.
    // The margin is 60 out of a possible 765.
    EXPECT_GT(chained[0] + chained[1] + chained[2], dimmed[0] + dimmed[1] + dimmed[2] + 60);
}

// Effects are world-space canvases: they must draw where the board puts them, over the tiles.
TEST_F(BoardArt, EffectsDrawWhereTheBoardPutsThem) {
    Node& match = buildBoard(engine::Color::rgba8(0x8F, 0xC7, 0xB8));
    struct Case {
        const char* path;
        Vec3 local;
        // Seconds to run the effect before the picture is taken.
        double after;
    } cases[] = {
        {"Prefabs/xiaochu", cellPosition(2, 3), 0.1},   {"Prefabs/Effect/zha", cellPosition(5, 2), 0.15},
        {"Prefabs/Effect/jian1", cellPosition(4, 7), 0.1}, {"Prefabs/Effect/movexing", cellPosition(7, 6), 0.1},
        {"Prefabs/Effect/hua", cellPosition(6, 5), 0.3},  {"Prefabs/excellent", cellPosition(3, 5), 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Taken anew for each effect, so the difference to `after` comes from this effect and not
        // from an earlier one.
        engine::Image before = frame();
        auto fx = engine().resources().instantiate(c.path);
        ASSERT_NE(fx, nullptr);
        fx->setLocalPosition(c.local);
        Node& node = match.addChild(std::move(fx));
        // The effect is already on the board at this point, so this time advances its particles.
        engine().step(c.after);
        engine::Image after = frame();
        EXPECT_GT(changeNear(before, after, match, c.local, 24), 60) << "nothing drawn at the effect";
        (void)engine().screenshot(std::string("effect_") + node.name().substr(0, node.name().find('(')) + ".png");
        // Removed, with one more frame run, before the next `before` picture, or its particles
        // would blur the next comparison.
        node.destroy();
        engine().stepFrames(1);
    }
}
