#pragma once
// A decorative shooting star: when it starts it picks P1Path_2 as the curve's control point with
// probability 0.49 (P1Path otherwise), gives obj's image the start colour of obj's trail (the
// particle effect below it), and moves obj along the quadratic Bezier curve from its own
// position through that point to EndPath ("EndLIu" below its parent when the scene set none), at
// t = 0.05, 0.10, ... 0.95, one step per 0.01 s, turning obj so that its up axis points along the
// travel. After the last step the star's object is destroyed.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class Meteor : public engine::Cloneable<Meteor> {
public:
    static constexpr int kSteps = 19;
    static constexpr double kStepTime = 0.01;
    std::string_view typeName() const override { return "Meteor"; }

    engine::NodeRef P1Path;
    engine::NodeRef P1Path_2;
    engine::NodeRef EndPath;
    engine::NodeRef obj;
    int step = 0;

    void start() override;
    void remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) override;

    static engine::Vec3 Bezier(engine::Vec3 a, engine::Vec3 control, engine::Vec3 b, float t);
    // Degrees about z that turn the up axis (0, 1) toward the direction d.
    static float UpAngle(engine::Vec3 d);

private:
    void Step();
    engine::Vec3 from_{}, control_{}, to_{};
};
