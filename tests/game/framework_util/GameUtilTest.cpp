// GameUtil::IsPointerOverUIObject against a real screen-space canvas on the headless surface
// (design size = surface size, so one canvas unit is one pixel, canvas (0, 0) at the centre).

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/GameUtil.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec2;

constexpr Vec2 kOnImage{540, 960};     // screen pixels of canvas (0, 0)
constexpr Vec2 kBesideImage{100, 100};

class GameUtilTest : public testsupport::EngineTest {
protected:
    // A 200x200 image at the canvas centre; the canvas and the image on the given layers.
    engine::Node& buildImage(int canvasLayer, int imageLayer) {
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(canvasLayer);
        canvas.addComponent<engine::ui::Canvas>();
        engine::Node& image = canvas.createChild("Image");
        image.setLayer(imageLayer);
        image.addComponent<engine::ui::RectTransform>().setSizeDelta({200, 200});
        image.addComponent<engine::ui::Image>();
        engine().stepFrames(1);
        return canvas;
    }
};

TEST_F(GameUtilTest, TrueOnlyOverAHitOnTheUiLayer) {
    struct Case {
        const char* name;
        int imageLayer;
        Vec2 pointer;
        bool expected;
    } cases[] = {
        {"UI image under the pointer", 5, kOnImage, true},
        {"pointer beside the image", 5, kBesideImage, false},
        {"hit on another layer", 0, kOnImage, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node& canvas = buildImage(5, c.imageLayer);
        engine().input().simulatePointerMove(c.pointer);
        engine().stepFrames(1);
        EXPECT_EQ(GameUtil::IsPointerOverUIObject(), c.expected);
        canvas.destroy();
        engine().stepFrames(1);
    }
}

TEST_F(GameUtilTest, FollowsTheFirstTouch) {
    buildImage(5, 5);
    EXPECT_FALSE(GameUtil::IsPointerOverUIObject());  // no pointer seen yet

    engine().input().simulatePointerDown(kOnImage);
    engine().stepFrames(1);
    ASSERT_EQ(engine().input().touchCount(), 1);
    EXPECT_TRUE(GameUtil::IsPointerOverUIObject());

    engine().input().simulatePointerMove(kBesideImage);
    engine().stepFrames(1);
    EXPECT_FALSE(GameUtil::IsPointerOverUIObject());
}

}  // namespace
