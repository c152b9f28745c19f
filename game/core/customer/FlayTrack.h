#pragma once
// FlayTrack: flies a pooled effect to a target node. Added once to the effect and reused for
// every later flight of that effect.
//
// Every physics step the effect moves toward the target's current world position by at most
// `step` units; once it is exactly there the arrival action runs once and the effect returns
// to the pool. A target that no longer exists sends the effect back without the action. An
// effect taken away while flying (its pool timer ran out) forgets the flight, so a stale
// arrival can never run on a later use.

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class FlayTrack : public engine::Component {
public:
    static constexpr float kStep = 0.7f;

    float step = kStep;

    // Starts a flight (replacing one in progress).
    void Fly(engine::Node& target, std::function<void()> onArrive);
    bool Flying() const { return flying_; }
    engine::Node* Target() const { return target_.get(); }

    std::string_view typeName() const override { return "FlayTrack"; }

protected:
    void fixedUpdate(double dt) override;
    void onDisable() override;

private:
    void Finish(bool arrived);

    engine::NodeRef target_;
    std::function<void()> action_;
    bool flying_ = false;
};
