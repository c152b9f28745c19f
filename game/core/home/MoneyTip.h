#pragma once
// One flying coin of the counter: when it starts, its target is the home money icon (Target,
// which the main scene sets to its FylImage), taken from the main camera's viewport into the
// counter's effect camera ("EffectCamera"); one frame later it moves there in 1 s and is then
// destroyed. Without a target it is destroyed at once (logged).

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class MoneyTip : public engine::Cloneable<MoneyTip> {
public:
    static constexpr double kFlyTime = 1.0;
    static inline engine::NodeRef Target;

    std::string_view typeName() const override { return "MoneyTip"; }
    engine::Vec3 pos1{};

    void start() override;
};
