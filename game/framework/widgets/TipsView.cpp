/*
 * Carries one tip from its text to its removal. StartTips fits the bar to the text and plays the
 * tweens; the end of the fade, or a timer when there is no fade, calls ReturnPlayStop to destroy
 * the node. Its destruction reaches onDestroy, which reports to LogicTips with the text kept in
 * content_.
 */
#include "game/framework/widgets/TipsView.h"

#include "engine/loop/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/widgets/LogicTips.h"
#include "game/framework/widgets/TweenAlpha.h"
#include "game/framework/widgets/TweenPosition.h"

float TipsView::CalculateLengthOfText(const std::string& message, engine::ui::Text& text) {
    text.setText(message);
    return text.preferredWidth();
}

void TipsView::StartTips(const std::string& content) {
    content_ = content;
    auto* bar = node().get<engine::ui::RectTransform>("TipsSprite");
    auto* label = node().get<engine::ui::Text>("TipsSprite/Label");
    if (bar && label) {
        const float width = CalculateLengthOfText(content, *label);
        bar->setSizeDelta({2 * width, 2.f * static_cast<float>(label->fontSize())});
    }
    auto* move = node().getComponent<TweenPosition>();
    auto* fade = node().getComponent<TweenAlpha>();
    if (move) move->Play(true);
    if (fade) {
        // Set before Play, so the handler is in place however soon the fade ends.
        fade->onFinished = [this] { ReturnPlayStop(); };
        fade->Play(true);
        return;
    }
    DebugUtil::LogError("TipsView", "no TweenAlpha on \"" + node().path() + "\"; the tip goes when its move ends");
    // A move with delay 0.5 and duration 1.5 gives the tip 2 seconds; without a move the wait is
    // 0.
    const double life = move ? static_cast<double>(move->delay) + move->duration : 0.0;
    if (engine::Engine* e = engine()) e->after(node(), life, [this] { ReturnPlayStop(); });
}

void TipsView::ReturnPlayStop() {
    if (!node().destroyRequested()) node().destroy();
}

void TipsView::onDestroy() {
    if (LogicTips* tips = LogicTips::Existing()) tips->TipEnded(node(), content_);
}
