/*
 * Runs the life of one pooled effect: Play starts whatever the object can show, update counts the
 * timer down and calls Recover, and Recover hides the object and sets isRecover, the flag
 * EffectPool reads before reusing it.
 */
#include "game/core/board/EffectBase.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "game/core/board/FlashEffect.h"

void EffectBase::update(double dt) {
    if (!autoRecover) return;
    timer -= float(dt);
    if (timer <= 0) {
        autoRecover = false;
        Recover();
    }
}

void EffectBase::Recover() {
    autoRecover = false;
    node().setActive(false);
    engine::Engine* e = engine();
    if (interval <= 0 || !e) {
        isRecover = true;
        return;
    }
    // With an interval of 2 the object is hidden now but stays unavailable for 2 more seconds,
    // until the callback sets the flag.
    isRecover = false;
    e->after(node(), interval, [this] { isRecover = true; });
}

void EffectBase::Play(engine::Node& effect) {
    // The systems under the first one play with it, as nested particle systems do.
    if (auto systems = effect.getComponentsInChildren<engine::ParticleEffect>(); !systems.empty()) {
        for (auto* fx : systems) fx->play();
        return;
    }
    if (auto* sk = effect.findComponentInChildren<engine::SkeletonAnimation>()) {
        if (const auto& data = sk->skeleton(); data && !data->animations().empty()) {
            sk->setAnimation(0, data->animations().front().name, false);
            return;
        }
    }
    if (auto* flash = effect.findComponentInChildren<FlashEffect>()) flash->Play();
}
