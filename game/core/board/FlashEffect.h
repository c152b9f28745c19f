#pragma once
// FlashEffect: the look of a built-in stand-in effect (used where an effect prefab is missing):
// on Play its pictures grow from startScale to endScale and fade out over `duration` seconds.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class FlashEffect : public engine::Cloneable<FlashEffect> {
public:
    float startScale = 0.4f;
    float endScale = 1.4f;
    float duration = 0.4f;
    float spin = 0;          // degrees turned over the duration
    float holdAlpha = 0;     // fraction of the duration shown at full alpha before fading

    void Play();

    std::string_view typeName() const override { return "FlashEffect"; }
};
