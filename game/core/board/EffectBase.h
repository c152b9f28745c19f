#pragma once
// EffectBase: the pool's bookkeeping on one pooled effect. While autoRecover is set the timer
// counts down with the frames and the effect returns to the pool at 0; a returned effect may
// be taken again `interval` seconds later (at once for 0).

#include "engine/scene/Component.h"

class EffectBase : public engine::Cloneable<EffectBase> {
public:
    float timer = 0;
    float interval = 0;
    bool autoRecover = false;
    bool isRecover = true;

    // Deactivates the effect now; it may be taken again after `interval` seconds.
    void Recover();

    // Plays what an effect object shows: its first particle system, else its first skeletal
    // animation's first clip, else the built-in flash of a placeholder effect.
    static void Play(engine::Node& effect);

    std::string_view typeName() const override { return "EffectBase"; }

protected:
    void update(double dt) override;
};
