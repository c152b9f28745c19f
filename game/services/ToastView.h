#pragma once
// A short tip over everything: a rounded dark bar with white text near the bottom of the screen,
// on its own overlay canvas above every other canvas. Shown for `seconds`, then it fades out
// (kFadeSeconds) and hides; a new tip replaces the one on screen.
//
// Lives on a persistent node, so tips survive scene switches. Create it with ToastView::create.

#include <string>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {
class Engine;
namespace ui {
class Text;
class CanvasGroup;
}
}  // namespace engine

class ToastView final : public engine::Component {
public:
    static constexpr int kSortingOrder = 32000;
    static constexpr double kShowSeconds = 2.0;
    static constexpr double kFadeSeconds = 0.3;

    // A persistent node "HostToast" carrying the view.
    static ToastView& create(engine::Engine& engine);

    std::string_view typeName() const override { return "ToastView"; }

    void show(const std::string& text, double seconds = kShowSeconds);
    // True from show() until the fade has ended.
    bool visible() const;
    const std::string& text() const { return text_; }

private:
    void build(engine::Engine& engine);

    engine::NodeRef panel_;
    engine::ui::Text* label_ = nullptr;
    engine::ui::CanvasGroup* group_ = nullptr;
    engine::WaitHandle wait_;
    std::string text_;
};
