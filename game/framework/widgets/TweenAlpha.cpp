/*
 * Fades a node by supplying the opacity steps of a value tweener: reading, writing and starting a
 * tween. Each goes through Group(), which looks the CanvasGroup up anew and logs when there is
 * none.
 */
#include "game/framework/widgets/TweenAlpha.h"

#include <string>

#include "engine/ui/CanvasGroup.h"
#include "game/framework/util/DebugUtil.h"

void TweenAlpha::SetAlpha(float startalpha, float alpha, float animTime, TweenStyle s) {
    from = startalpha;
    to = alpha;
    duration = animTime;
    style = s;
}

engine::ui::CanvasGroup* TweenAlpha::Group() const {
    auto* g = node().getComponent<engine::ui::CanvasGroup>();
    if (!g) DebugUtil::LogError("TweenAlpha", "no CanvasGroup on \"" + node().path() + "\"; the opacity stays");
    return g;
}

// An empty result means there is no group, which keeps it apart from a real opacity of 0.
std::optional<float> TweenAlpha::Read() const {
    if (auto* g = Group()) return g->alpha();
    return std::nullopt;
}

void TweenAlpha::Write(const float& value) {
    if (auto* g = Group()) g->setAlpha(value);
}

engine::Tween* TweenAlpha::TweenTo(const float& target, double seconds) {
    auto* g = Group();
    return g ? &engine()->tweens().fade(*g, target, seconds) : nullptr;
}
