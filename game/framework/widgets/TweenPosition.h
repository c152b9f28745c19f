/*
 * Ties the value tweener to a node's local position by supplying the ways to read it, write it and
 * start a move to a target.
 */
#pragma once
// TweenPosition: plays the node's local position between `from` and `to`.

#include "engine/core/Math.h"
#include "game/framework/widgets/ValueTweener.h"

class TweenPosition : public engine::Cloneable<TweenPosition, ValueTweener<engine::Vec3>> {
public:
    std::string_view typeName() const override { return "TweenPosition"; }

protected:
    // Always holds a value, as this needs no extra component on the node.
    std::optional<engine::Vec3> Read() const override { return node().localPosition(); }
    void Write(const engine::Vec3& value) override { node().setLocalPosition(value); }
    engine::Tween* TweenTo(const engine::Vec3& target, double seconds) override {
        return &engine()->tweens().localMove(node(), target, seconds);
    }
};
