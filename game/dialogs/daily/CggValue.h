#pragma once
// The home screen's piggy-bank badge: when coins have finished flying to the balance it shows
// how much today's piggy bank grew since it last showed ("+30"), slides the number in, bursts
// and hides itself a second later. Offline it waits for the game to come online.

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/ParamList.h"

namespace engine {
class ParticleEffect;
namespace ui {
class Text;
}
}  // namespace engine

class CggValue : public engine::Cloneable<CggValue, engine::Component>, public IMsgReceiver {
public:
    static constexpr const char* EVENT_FLY_CGG = "EVENT_FLY_CGG";
    static constexpr float kStartX = -250;
    static constexpr double kSlide = 0.5;
    static constexpr double kHideAfter = 1.0;

    engine::ui::Text* ccgValueb = nullptr;
    engine::ui::Text* ccgValuev = nullptr;
    engine::ParticleEffect* ps = nullptr;
    int value = 0;

    std::string_view typeName() const override { return "CggValue"; }

    // Today's piggy-bank coins (0 without a withdrawal record).
    static int Today();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void OnFly(const ParamList&);
    void OnOffline(const ParamList&);
    void Listen();
    bool listening_ = false;
    engine::WaitHandle hide_;
    engine::TweenHandle slide_;
};
