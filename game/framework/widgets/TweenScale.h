/*
 * Ties the value tweener to a node's local scale by supplying the ways to read it, write it and
 * start a tween to a target.
 */
#pragma once
// TweenScale: plays the node's local scale between `from` and `to`.

#include "engine/core/Math.h"
#include "game/framework/widgets/ValueTweener.h"

class TweenScale : public engine::Cloneable<TweenScale, ValueTweener<engine::Vec3>> {
public:
    std::string_view typeName() const override { return "TweenScale"; }

protected:
    // Always holds a value, as the scale comes from the node itself.
    std::optional<engine::Vec3> Read() const override { return node().localScale(); }
    void Write(const engine::Vec3& value) override { node().setLocalScale(value); }
    engine::Tween* TweenTo(const engine::Vec3& target, double seconds) override {
        return &engine()->tweens().scale(node(), target, seconds);
    }
};
