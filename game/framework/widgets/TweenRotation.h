#pragma once
// TweenRotation: plays the node's local Euler angles (degrees) between `from` and `to`. A Once
// run reaches the target angles literally, turning beyond 360 degrees when they say so; the other
// styles take the short way on each axis (at most half a turn), ending on an angle equal to the
// target modulo 360.

#include "engine/core/Math.h"
#include "game/framework/widgets/ValueTweener.h"

class TweenRotation : public engine::Cloneable<TweenRotation, ValueTweener<engine::Vec3>> {
public:
    std::string_view typeName() const override { return "TweenRotation"; }

    // `start` plus the shortest turn to an angle equal to `target` modulo 360, on each axis.
    static engine::Vec3 ShortWay(const engine::Vec3& start, const engine::Vec3& target);

protected:
    std::optional<engine::Vec3> Read() const override { return node().localEulerAngles(); }
    void Write(const engine::Vec3& value) override { node().setLocalEulerAngles(value); }
    engine::Tween* TweenTo(const engine::Vec3& target, double seconds) override {
        return &engine()->tweens().localRotate(node(), target, seconds);
    }
    engine::Vec3 ShortTarget(const engine::Vec3& start, const engine::Vec3& target) const override {
        return ShortWay(start, target);
    }
};
