/*
 * Parses small JSON prefabs with the widget readers registered and checks what ends up on live
 * nodes. Each test hands its text to load, which parses it through the engine's resources,
 * instantiates the prefab and hangs the copy under the fixture's canvas. The checks then look up
 * components on that copy. One test covers the tween types, including fallbacks for unknown names
 * and references between nodes; the other covers the button, toggle and tip view.
 */
#include "game/framework/widgets/WidgetReaders.h"

#include <gtest/gtest.h>

#include "engine/res/Resources.h"
#include "engine/ui/Image.h"
#include "game/framework/widgets/ButtonEx.h"
#include "game/framework/widgets/TipsView.h"
#include "game/framework/widgets/ToggleEx.h"
#include "game/framework/widgets/TweenAlpha.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/TweenRotation.h"
#include "game/framework/widgets/TweenScale.h"
#include "game/framework/widgets/TweenTransform.h"
#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Ease;
using engine::Node;
using engine::Vec3;

namespace {

class WidgetReadersTest : public widgettest::WidgetScene {
protected:
    // The base SetUp must run first: it brings up the engine whose resources the readers are
    // registered with. Without registration before load, parsing would meet component types whose
    // readers had not been set up here.
    void SetUp() override {
        WidgetScene::SetUp();
        WidgetReaders::EnsureRegistered(engine().resources());
    }
    // A live copy of the prefab written in `json`.
    Node& load(const std::string& json) {
        auto prefab = engine().resources().parsePrefab("Panel/Test", json);
        EXPECT_NE(prefab, nullptr);
        // Callers get the instantiated copy under the canvas, not the parsed template, so pointer
        // checks against this node can tell the two apart.
        return canvas().addChild(prefab->instantiate());
    }
};

TEST_F(WidgetReadersTest, SkinsCarryTweensWithTheirSettings) {
    Node& skin = load(R"({
      "components": [
        {"type": "RectTransform"},
        {"type": "TweenScale", "from": 0, "to": 1.2, "style": "PingPong", "ease": "InOutSine", "delay": 0.1,
         "duration": 0.3, "isEditorDisabled": true},
        {"type": "TweenPosition", "from": [0, 2000, 0], "to": [0, 0], "style": "Repeatedly"},
        {"type": "TweenRotation", "to": [0, 0, 720], "style": "Loop", "ease": "Wobbly"},
        {"type": "TweenAlpha", "from": 0, "to": 0.8, "style": "Sideways"},
        {"type": "TweenTransform", "from": "", "to": "Mark", "finishedFlag": true}
      ],
      "children": [{"name": "Mark"}]
    })");
    auto* scale = skin.getComponent<TweenScale>();
    ASSERT_NE(scale, nullptr);
    // A single number in the JSON fills all three axes: "to": 1.2 becomes (1.2, 1.2, 1.2).
    EXPECT_EQ(scale->from, (Vec3{0, 0, 0}));
    EXPECT_EQ(scale->to, (Vec3{1.2f, 1.2f, 1.2f}));
    EXPECT_EQ(scale->style, TweenStyle::PingPong);
    EXPECT_EQ(scale->ease, Ease::InOutSine);
    EXPECT_FLOAT_EQ(scale->delay, 0.1f);
    EXPECT_FLOAT_EQ(scale->duration, 0.3f);
    EXPECT_TRUE(scale->isEditorDisabled);
    // The JSON does not mention this field, so false is its value after loading.
    EXPECT_FALSE(scale->IsStartRun);

    auto* move = skin.getComponent<TweenPosition>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->from, (Vec3{0, 2000, 0}));
    EXPECT_EQ(move->style, TweenStyle::Repeatedly);
    // No ease is given for this tween, so OutQuad is the default that the unknown name below must
    // also fall back to.
    EXPECT_EQ(move->ease, Ease::OutQuad);

    auto* turn = skin.getComponent<TweenRotation>();
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->to, (Vec3{0, 0, 720}));
    EXPECT_EQ(turn->ease, Ease::OutQuad) << "an unknown ease keeps the default";
    EXPECT_TRUE(log_.contains("unknown ease \"Wobbly\""));

    auto* fade = skin.getComponent<TweenAlpha>();
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->to, 0.8f);
    EXPECT_EQ(fade->style, TweenStyle::Once) << "an unknown style keeps the default";

    auto* pair = skin.getComponent<TweenTransform>();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->from.get(), &skin) << "references lead into the copy, not the template";
    EXPECT_EQ(pair->to.get(), skin.find("Mark"));
    EXPECT_TRUE(pair->finishedFlag);
}

TEST_F(WidgetReadersTest, ControlsAndTheTipViewLoad) {
    Node& skin = load(R"({
      "components": [{"type": "RectTransform"}],
      "children": [
        {"name": "Btn_Close", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                             {"type": "ButtonEx", "interactable": false, "transition": "None"}]},
        {"name": "Switch", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                          {"type": "ToggleEx", "isOn": false, "graphic": "Switch/Check",
                                           "CheckItemShow": false}],
         "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"name": "Tip", "components": [{"type": "TipsView"}]}
      ]
    })");
    auto* button = skin.find("Btn_Close")->getComponent<ButtonEx>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(button->transition(), engine::ui::Transition::None);
    auto* toggle = skin.find("Switch")->getComponent<ToggleEx>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(toggle->CheckItemShow);
    // The path "Switch/Check" is resolved from the prefab's root, not from the toggle's own node,
    // which is already Switch. The reference ends at the Image component on that node rather than
    // at the node itself.
    EXPECT_EQ(toggle->graphic(), skin.find("Switch/Check")->getComponent<engine::ui::Image>());
    EXPECT_NE(skin.find("Tip")->getComponent<TipsView>(), nullptr);
}

}  // namespace
