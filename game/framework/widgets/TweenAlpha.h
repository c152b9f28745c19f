#pragma once
// TweenAlpha: plays the opacity of the canvas group on the node between `from` and `to`. The node
// must carry a CanvasGroup; without one every call logs an error and does nothing.

#include "game/framework/widgets/ValueTweener.h"

namespace engine::ui {
class CanvasGroup;
}

class TweenAlpha : public engine::Cloneable<TweenAlpha, ValueTweener<float>> {
public:
    TweenAlpha() { from = 1; to = 1; }
    TweenAlpha(const TweenAlpha& o) = default;
    std::string_view typeName() const override { return "TweenAlpha"; }

    // Sets both ends, the duration and the style; playing is left to the caller.
    void SetAlpha(float startalpha, float alpha, float animTime, TweenStyle style) override;

protected:
    std::optional<float> Read() const override;
    void Write(const float& value) override;
    engine::Tween* TweenTo(const float& target, double seconds) override;

private:
    engine::ui::CanvasGroup* Group() const;
};
