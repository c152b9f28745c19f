/*
 * Checks that ToggleEx shows its check item just while the toggle is on and CheckItemShow allows
 * it, and that a child sprite reaches the check item's image. The fixture builds a box with a
 * child image, registers that image as the toggle's graphic and starts switched off.
 */
#include "game/framework/widgets/ToggleEx.h"

#include <gtest/gtest.h>

#include "engine/render/Image.h"
#include "engine/ui/Image.h"
#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Node;
using engine::ui::Image;

namespace {

class ToggleExTest : public widgettest::WidgetScene {
protected:
    void SetUp() override {
        WidgetScene::SetUp();
        box = &rectNode("Toggle", {0, 0}, {100, 100});
        check = rectNode("Check", {0, 0}, {60, 60}, box).getComponent<Image>();
        toggle = &box->addComponent<ToggleEx>();
        toggle->setGraphic(check);
        toggle->setIsOnWithoutNotify(false);
        frame();
    }
    Node* box = nullptr;
    Image* check = nullptr;
    ToggleEx* toggle = nullptr;
};

TEST_F(ToggleExTest, CheckItemFollowsTheStateOnlyWhileItMayShow) {
    const auto at = screenCentre(*box);
    click(at);
    EXPECT_TRUE(toggle->InChildOn());
    EXPECT_TRUE(check->enabled());

    toggle->CheckItemShow = false;
    // The test gives CheckItemShow a frame to take effect, while InChildOn(false) further down
    // must hide the item at once.
    frame();
    EXPECT_FALSE(check->enabled());
    toggle->setIsOn(false);
    toggle->setIsOn(true);  // the plain toggle's setter shows it again ...
    frame();
    EXPECT_FALSE(check->enabled()) << "... and the extended one hides it";
    EXPECT_TRUE(toggle->isOn());

    toggle->CheckItemShow = true;
    frame();
    EXPECT_TRUE(check->enabled());
    toggle->InChildOn(false);
    EXPECT_FALSE(check->enabled());
}

TEST_F(ToggleExTest, ChildSpriteGoesToTheCheckItem) {
    engine::Sprite sprite;
    sprite.texture = engine().backend().createTexture(engine::Image(4, 4));
    toggle->SetChildSprite(sprite);
    EXPECT_EQ(check->sprite().texture, sprite.texture);

    // With no graphic there is no image to receive the sprite, and the call must log instead of
    // using a null pointer.
    toggle->setGraphic(nullptr);
    toggle->SetChildSprite(sprite);
    EXPECT_TRUE(log_.contains("ToggleEx>>>>no check item image"));
}

}  // namespace
