/*
 * Loads the "Demo" scene and makes its button pulse a logo. startDemo sets a scene-loaded handler
 * before it asks for the scene; the handler then attaches a component to the Canvas, which looks
 * up the button, logo and text by name. From there each click restarts the logo's animation and
 * updates the count shown in the text.
 */
#include "apps/shoplink/DemoScene.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/res/Resources.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace shoplink {
namespace {

class DemoController final : public engine::Component {
public:
    std::string_view typeName() const override { return "DemoController"; }

protected:
    void start() override {
        engine::Node& canvas = node();
        auto* button = canvas.get<engine::ui::Button>("Btn_Play");
        logo_ = engine::NodeRef(canvas.get("Card/Logo"));
        hint_ = canvas.get<engine::ui::Text>("Version");
        if (button) button->onClick.add([this] { pulse(); });
    }

private:
    void pulse() {
        engine::Node* logo = logo_.get();
        if (!logo) return;
        auto& tweens = engine()->tweens();
        // A click in mid-pulse drops the running tweens and resets the pose, so the new pulse
        // starts from scale 1 and no tilt.
        tweens.kill(*logo);
        logo->setLocalScale({1, 1, 1});
        logo->setLocalEulerAngles({0, 0, 0});
        // Joined tweens run beside the one appended before them: 0.15 s growing and tilting, then
        // 0.35 s back, 0.5 s in all.
        auto& seq = tweens.sequence(*logo);
        seq.append(tweens.scale(*logo, 1.25f, 0.15).setEase(engine::Ease::OutQuad));
        seq.join(tweens.localRotate(*logo, {0, 0, 8}, 0.15).setEase(engine::Ease::OutQuad));
        seq.append(tweens.scale(*logo, 1.0f, 0.35).setEase(engine::Ease::OutBack));
        seq.join(tweens.localRotate(*logo, {0, 0, 0}, 0.35).setEase(engine::Ease::OutBack));
        ++clicks_;
        if (hint_) hint_->setText("已点击 " + std::to_string(clicks_) + " 次");
    }

    engine::NodeRef logo_;
    engine::ui::Text* hint_ = nullptr;
    int clicks_ = 0;
};

}  // namespace

void startDemo(engine::Engine& engine) {
    engine.resources();  // installs the scene-prefab loader
    engine.input();      // pointer routing exists before the first frame
    engine.setSceneLoadedHandler([&engine](const std::string& name) {
        if (name != "Demo") return;
        if (engine::Node* canvas = engine.findObject("Canvas")) canvas->addComponent<DemoController>();
    });
    engine.loadScene("Demo");
}

}  // namespace shoplink
