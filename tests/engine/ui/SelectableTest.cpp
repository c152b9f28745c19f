/*
 * Checks how a button's interaction state chooses a tint and how that tint is multiplied into its
 * image's colour. The fixture sets a distinct colour for every state and no fade, so a state
 * change shows at once. Tests move the pointer, change the selection or switch the widget off,
 * then compare the image with base times tint. The widget has to keep the untinted base apart from
 * the displayed colour, which the recolouring and cloning tests rely on.
 */
#include "engine/ui/Selectable.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/input/PointerScene.h"

using engine::Color;
using engine::Node;
using engine::ui::Button;
using engine::ui::ColorBlock;
using engine::ui::SelectionState;
using pointertest::screenAt;

namespace {

// Red differs from the other channels, so a tint that replaced the base instead of multiplying it
// would be noticed. Pressed, for example, gives red 0.5 * 0.5 = 0.25 but green 0.5.
constexpr Color kBase{0.5f, 1, 1, 1};
constexpr Color kNormal{1, 1, 1, 1};
constexpr Color kHigh{0.8f, 0.8f, 0.8f, 1};
constexpr Color kPressed{0.5f, 0.5f, 0.5f, 1};
constexpr Color kSelected{0.9f, 0.9f, 0.9f, 1};
constexpr Color kDisabled{0.4f, 0.4f, 0.4f, 0.5f};

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void expectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-4);
    EXPECT_NEAR(got.g, want.g, 1e-4);
    EXPECT_NEAR(got.b, want.b, 1e-4);
    EXPECT_NEAR(got.a, want.a, 1e-4);
}

class Tint : public pointertest::PointerScene {
protected:
    void SetUp() override {
        PointerScene::SetUp();
        node = &rectNode("Btn", {0, 0}, {300, 120});
        image = node->getComponent<engine::ui::Image>();
        image->setColor(kBase);
        button = &node->addComponent<Button>();
        ColorBlock c;
        c.normalColor = kNormal;
        c.highlightedColor = kHigh;
        c.pressedColor = kPressed;
        c.selectedColor = kSelected;
        c.disabledColor = kDisabled;
        // Without a fade the new tint is complete as soon as the state changes, and the tests can
        // compare without waiting.
        c.fadeDuration = 0;
        button->setColors(c);
        // A second target well clear of the button, which covers y -60 to 60. Clicking it takes
        // the selection away.
        rectNode("Elsewhere", {0, 500}, {300, 120});
        frame();
    }
    Node* node = nullptr;
    engine::ui::Image* image = nullptr;
    Button* button = nullptr;
};

TEST_F(Tint, StatesFollowThePointerAndTheSelection) {
    struct Step {
        const char* what;
        std::function<void()> act;
        SelectionState state;
        Color tint;
    };
    // The steps run in order and each starts from the state the last one left. Dragging out while
    // held shows Selected because the press has already selected the button. Switching it back on
    // shows Highlighted because the pointer moved over it while it was off.
    const Step steps[] = {
        {"hover", [this] { move(screenAt({0, 0})); }, SelectionState::Highlighted, kHigh},
        {"press", [this] { down(screenAt({0, 0})); }, SelectionState::Pressed, kPressed},
        {"held, dragged out", [this] { move(screenAt({0, 300})); }, SelectionState::Selected, kSelected},
        {"held, back in", [this] { move(screenAt({0, 0})); }, SelectionState::Pressed, kPressed},
        {"released: pressed selects", [this] { up(screenAt({0, 0})); }, SelectionState::Selected, kSelected},
        {"press elsewhere deselects", [this] { click(screenAt({0, 500})); }, SelectionState::Normal, kNormal},
        {"switched off", [this] { button->setInteractable(false); }, SelectionState::Disabled, kDisabled},
        {"hover while off", [this] { move(screenAt({0, 0})); }, SelectionState::Disabled, kDisabled},
        {"back on, under the pointer", [this] { button->setInteractable(true); }, SelectionState::Highlighted, kHigh},
        {"group says no", [this] {
             // The group sits on the canvas, above the button, and blocks it although its own
             // interactable flag is on. A frame runs before the state is checked.
             canvas().addComponent<engine::ui::CanvasGroup>().setInteractable(false);
             frame();
         }, SelectionState::Disabled, kDisabled},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(button->currentState(), s.state);
        expectColor(image->color(), times(kBase, s.tint));
    }
}

TEST_F(Tint, ColourSetByOthersBecomesTheNewBase) {
    move(screenAt({0, 0}));
    expectColor(image->color(), times(kBase, kHigh));
    // The colour is set while the highlight tint is showing. The widget must take it as the new
    // base, so that leaving gives pure red and not the old base.
    image->setColor({1, 0, 0, 1});
    move(screenAt({0, 300}));
    expectColor(image->color(), Color{1, 0, 0, 1});
}

TEST_F(Tint, ChangesFadeOverTheFadeDuration) {
    ColorBlock c = button->colors();
    c.fadeDuration = 0.1f;
    button->setColors(c);
    move(screenAt({0, 0}));  // hover starts the fade towards kHigh
    // The move has already advanced the fade by one frame, so that frame's time is subtracted to
    // land at 0.05 s, halfway. Red must then lie between 0.4 and 0.5.
    engine().step(0.05 - engine().deltaTime());
    Color mid = image->color();
    EXPECT_LT(mid.r, kBase.r * kNormal.r);
    EXPECT_GT(mid.r, kBase.r * kHigh.r);
    engine().step(0.1);
    expectColor(image->color(), times(kBase, kHigh));
}

TEST_F(Tint, DisablingTheWidgetRestoresTheNormalTint) {
    // The press both tints and selects the button, so disabling it has two things to undo.
    down(screenAt({0, 0}));
    button->setEnabled(false);
    expectColor(image->color(), times(kBase, kNormal));
    EXPECT_EQ(events().currentSelected(), nullptr) << "a disabled widget does not keep the selection";
}

TEST_F(Tint, CloneOfATintedWidgetKeepsTheUntintedBase) {
    move(screenAt({0, 0}));
    // The source shows its highlight at this moment. If the clone took that colour as its base,
    // its red would rest at 0.4 instead of 0.5.
    auto copy = node->clone();
    Node& placed = canvas().addChild(std::move(copy));
    // Moved away from the pointer, so the copy is in its normal state when it is compared.
    placed.getComponent<engine::ui::RectTransform>()->setAnchoredPosition({0, -500});
    frame();
    auto* img = placed.getComponent<engine::ui::Image>();
    expectColor(img->color(), times(kBase, kNormal));
}

}  // namespace
