/*
 * Moves an effect toward a target by a fixed distance per physics step, then runs the arrival
 * action and returns the effect to the pool.
 */
#include "game/core/customer/FlayTrack.h"

#include "game/core/board/EffectPool.h"

void FlayTrack::Fly(engine::Node& target, std::function<void()> onArrive) {
    target_ = &target;
    action_ = std::move(onArrive);
    flying_ = true;
}

void FlayTrack::fixedUpdate(double) {
    if (!flying_) return;
    engine::Node* target = target_.get();
    if (!target || target->destroyRequested()) {
        Finish(false);
        return;
    }
    engine::Vec3 from = node().position();
    engine::Vec3 to = target->position();
    engine::Vec3 delta = to - from;
    float distance = delta.length();
    // Snapping avoids overshoot: with step 0.7 and distance 1.0, the first step leaves 0.3 and the
    // second lands exactly. It also keeps a zero distance out of the division below.
    if (distance <= step) {
        node().setPosition(to);
    } else {
        node().setPosition(from + delta * (step / distance));
        return;
    }
    Finish(true);
}

void FlayTrack::Finish(bool arrived) {
    flying_ = false;
    target_ = {};
    // Cleared before it runs: the action may start a new flight on this very effect.
    std::function<void()> action = std::move(action_);
    action_ = nullptr;
    if (arrived && action) action();
    // If the action started a new flight, flying_ is true again and the effect must stay out of
    // the pool.
    if (!flying_) EffectPool::Ins().RecoverEffect(node());
}

void FlayTrack::onDisable() {
    flying_ = false;
    target_ = {};
    action_ = nullptr;
}
