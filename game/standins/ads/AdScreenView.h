#pragma once
// The full-screen ad of the simulated SDK: a screen clearly marked "广告" over the whole window,
// a countdown, a close button and a tappable body. A rewarded video may be closed at any time
// (before the end of the countdown it earns nothing); an interstitial offers its close button once
// its countdown has run. A scripted viewer closes by itself (see ShowOutcome::Viewer).

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/standins/ads/AdOutcomes.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

class AdScreenView final : public engine::Component {
public:
    struct Setup {
        bool rewarded = true;
        double seconds = 15;
        ShowOutcome::Viewer viewer = ShowOutcome::Viewer::Person;
        engine::Vec2 size;                  // canvas units covering the whole output
        std::function<void()> countdownEnded;
        std::function<void()> closed;       // once, by the button or the scripted viewer
        std::function<void()> clicked;
    };

    explicit AdScreenView(Setup setup) : setup_(std::move(setup)) {}
    std::string_view typeName() const override { return "AdScreenView"; }

    void close();
    void click();
    bool rewarded() const { return setup_.rewarded; }
    double remaining() const { return remaining_; }
    bool countdownEnded() const { return ended_; }
    bool closeOffered() const;
    const std::string& countdownText() const;
    engine::ui::Button* closeButton() const { return closeButton_; }

protected:
    void awake() override;
    void update(double dt) override;

private:
    void refreshCountdown();

    Setup setup_;
    double remaining_ = 0;
    bool ended_ = false;
    bool closed_ = false;
    bool firstFrame_ = true;
    engine::ui::Text* countdown_ = nullptr;
    engine::ui::Button* closeButton_ = nullptr;
    engine::Node* closeNode_ = nullptr;
};
