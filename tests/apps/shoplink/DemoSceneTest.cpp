/*
 * Starts the demo scene in a test engine and drives it through simulated pointer input, checking
 * that a click swells the logo and updates the hint text. A second fixture turns drawing on, so
 * that a screenshot can be saved and its size read back. The last test needs no engine: it feeds
 * argument lists to the program's option parser.
 */
#include "apps/shoplink/DemoScene.h"

#include <gtest/gtest.h>

#include "apps/shoplink/Options.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"

namespace {

class DemoScene : public testsupport::EngineTest {};

// Drawing every frame costs, so only the picture test draws.
class DrawnDemoScene : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
};

// Corners 0 and 2 lie opposite each other, so their average is the middle: (100, 200) and (300,
// 260) give (200, 230). The node must have a RectTransform, as the component is used without a
// test.
engine::Vec2 screenCentre(engine::Node& node) {
    engine::Vec2 c[4];
    node.getComponent<engine::ui::RectTransform>()->screenCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

}  // namespace

TEST_F(DemoScene, ButtonClickPlaysTheLogoTween) {
    shoplink::startDemo(engine());
    engine().stepFrames(2);
    engine::Node* button = engine().findObject("Btn_Play");
    engine::Node* logo = engine().findObject("Logo");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(log_.contains("Warning"));

    engine::Vec2 at = screenCentre(*button);
    engine().input().simulatePointerDown(at);
    // A frame runs between press and release, so the engine sees the two as separate events.
    engine().stepFrames(1);
    engine().input().simulatePointerUp(at);
    engine().stepFrames(1);
    engine().step(0.1);
    EXPECT_GT(logo->localScale().x, 1.05f);  // swelling
    // One more second lets the tween finish, so the scale must be back at 1.
    engine().step(1.0);
    EXPECT_NEAR(logo->localScale().x, 1.0f, 1e-4);  // and back
    auto* hint = engine().findObject("Version")->getComponent<engine::ui::Text>();
    EXPECT_EQ(hint->text(), "已点击 1 次");
}

TEST_F(DrawnDemoScene, ScreenshotShowsTheScene) {
    shoplink::startDemo(engine());
    engine().stepFrames(3);
    std::string path = dataDir_.str() + "/demo.png";
    ASSERT_TRUE(engine().screenshot(path));
    engine::Image img;
    ASSERT_TRUE(engine::loadImageFile(path, img));
    EXPECT_EQ(img.width, 1080);
    EXPECT_EQ(img.height, 1920);
}

TEST(GameOptions, ParsesFlagsAndRejectsBadOnes) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--headless", "--frames", "120", "--screenshot", "a.png"}, true},
        {{"--data-dir", "/tmp/x", "--size", "720x1280"}, true},
        {{"--frames"}, false},
        {{"--frames", "-3"}, false},
        {{"--frames", "12x"}, false},
        {{"--size", "10x10"}, false},
        {{"--bogus"}, false},
    };
    // Rejected arguments must also leave a message, since that is all the caller can show the
    // user.
    for (auto& c : cases) {
        std::string error;
        auto o = shoplink::parseOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args[0];
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    auto o = shoplink::parseOptions({"--headless", "--frames", "120", "--screenshot", "a.png"}, error);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->screenshot, "a.png");
}
