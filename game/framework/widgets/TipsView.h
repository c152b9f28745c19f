#pragma once
// TipsView: the view on a tip resource ("TipsSprite" with the bar picture, "TipsSprite/Label"
// with the text, a TweenPosition to rise and a TweenAlpha to fade on the tip's root).
//
// StartTips(content) writes the text, sizes the bar to twice the text's advance and twice the
// font size, plays the move and the fade tweens forward (each after its own delay) and removes
// the tip when the fade ends (ReturnPlayStop). A tip without a fade goes when its move ends.

#include <string>

#include "engine/scene/Component.h"

namespace engine::ui {
class Text;
}

class TipsView : public engine::Cloneable<TipsView> {
public:
    std::string_view typeName() const override { return "TipsView"; }

    void StartTips(const std::string& content);
    // The sum of the character advances of `message` in the label's font, size and style, in
    // canvas units. Writes the message into the label to measure it.
    static float CalculateLengthOfText(const std::string& message, engine::ui::Text& text);
    // The tip has played out: it leaves the screen (once).
    void ReturnPlayStop();

protected:
    // However the tip goes (its fade, or its scene), LogicTips forgets it.
    void onDestroy() override;

private:
    std::string content_;
};
