/*
 * Moves a figure along a curve in fixed steps and then destroys the star's node. start resolves
 * the path, copies its three world positions and calls Step directly; Step then schedules itself
 * until the steps are used up. Because the positions are copied, moving the path nodes later does
 * not bend a flight in progress.
 */
#include "game/core/home/Meteor.h"

#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Random.h"
#include "engine/ui/Image.h"

void Meteor::remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) {
    for (engine::NodeRef* r : {&P1Path, &P1Path_2, &EndPath, &obj})
        *r = engine::Node::counterpart(sourceRoot, cloneRoot, r->get());
}

// The weights u², 2ut and t² add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25. The curve starts
// at a and ends at b but is only pulled toward c.
engine::Vec3 Meteor::Bezier(engine::Vec3 a, engine::Vec3 c, engine::Vec3 b, float t) {
    const float u = 1 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y,
            u * u * a.z + 2 * u * t * c.z + t * t * b.z};
}

float Meteor::UpAngle(engine::Vec3 d) {
    // A zero direction has no angle, so the figure is left upright. Otherwise (1, 0) gives -90
    // degrees and (-1, 0) gives 90.
    if (d.x == 0 && d.y == 0) return 0;
    return static_cast<float>(std::atan2(-d.x, d.y) * 180.0 / 3.14159265358979323846);
}

void Meteor::start() {
    if (!EndPath && node().parent()) EndPath = node().parent()->find("EndLIu");
    const bool second = engine()->random().range(0, 100) > 50;
    engine::Node* control = second ? P1Path_2.get() : P1Path.get();
    if (!control || !EndPath || !obj) {
        engine::Log::warn("Meteor", "missing path points or figure in " + node().name() + ", star removed");
        node().destroy();
        return;
    }
    // The figure takes its trail's start colour, so head and tail read as one star.
    if (auto* image = obj->getComponent<engine::ui::Image>())
        if (auto* trail = obj->findComponentInChildren<engine::ParticleEffect>(); trail && trail->data())
            image->setColor(trail->data()->startColor);
    from_ = node().position();
    control_ = control->position();
    to_ = EndPath->position();
    step = 0;
    Step();
}

void Meteor::Step() {
    if (!obj) return;
    ++step;
    // Calls 1 to 19 move the figure; the 20th only removes the star, so the last position drawn is
    // at t = 0.95, just short of the end point.
    if (step > kSteps) {
        node().destroy();
        return;
    }
    const float t = 0.05f * static_cast<float>(step);
    // The old position is read before the move, since the difference between the two gives the
    // heading.
    const engine::Vec3 was = obj->position();
    const engine::Vec3 now = Bezier(from_, control_, to_, t);
    obj->setPosition(now);
    obj->setLocalEulerAngles({0, 0, UpAngle({now.x - was.x, now.y - was.y, 0})});
    engine()->after(node(), kStepTime, [this] { Step(); });
}
