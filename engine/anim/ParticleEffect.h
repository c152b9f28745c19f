#pragma once
// ParticleEffect: a UI graphic that emits and draws particles as described by a ParticleData.
// Emission follows the data's rate and bursts over cycles of `duration` seconds (one cycle
// unless looping); each particle lives its own lifetime, moves with its start velocity plus
// gravity and blends from its start to its end size and colour. Random draws come from the
// engine's Random, so a fixed seed gives the same particles every run.
//
// States: play() starts emitting from the start of a cycle; stop() ends emission and lets the
// living particles finish (stop(true) also removes them). isEmitting() is true while emission
// runs; isPlaying() while it runs or particles are alive. onFinished fires when a played effect
// has stopped emitting and its last particle is gone.

#include <memory>
#include <vector>

#include "engine/anim/ParticleData.h"
#include "engine/core/Signal.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Motion is a closed form of the age (constant gravity), worked out only when someone looks
// (drawing, particles()): a run that never draws pays for ages and lifetimes alone.
struct Particle {
    Vec2 position;       // node local space, or canvas space for world simulation
    Vec2 velocity;
    Vec2 origin;         // where and how it was emitted
    Vec2 startVelocity;
    float startRotation = 0;
    float age = 0;
    float lifetime = 1;
    float rotation = 0;
    float angularVelocity = 0;
    float startSize = 0;
    float endSize = 0;
};

class ParticleEffect final : public Cloneable<ParticleEffect, ui::Graphic> {
public:
    ParticleEffect();
    ParticleEffect(const ParticleEffect& o);
    std::string_view typeName() const override { return "ParticleEffect"; }

    // Replaces the description; living particles keep going under the new one.
    void setData(std::shared_ptr<const ParticleData> data);
    const std::shared_ptr<const ParticleData>& data() const { return data_; }

    void play();
    void stop(bool clear = false);
    bool isEmitting() const { return emitting_; }
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    // Length of one emission cycle (0 without data).
    float duration() const { return data_ ? data_->duration : 0.f; }
    // Seconds since play(), start delay included.
    float time() const { return time_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }

    const std::vector<Particle>& particles() const {
        updateMotion();
        return particles_;
    }
    std::size_t aliveCount() const { return particles_.size(); }
    // Size and colour of a particle now (the blend of its start and end values).
    float sizeOf(const Particle& p) const;
    Color colorOf(const Particle& p) const;

    // Runs the simulation by dt seconds (before timeScale); update(dt) calls it.
    void simulate(float dt);

    Event<> onFinished;

    void draw(DrawContext& ctx) override;
    bool hitTest(Vec2) const override { return false; }

protected:
    void start() override;
    void update(double dt) override { simulate(float(dt)); }

private:
    void emitOver(float from, float to);   // one cycle's local time span [from, to)
    void spawn(int count);
    void updateMotion() const;

    std::shared_ptr<const ParticleData> data_;
    mutable std::vector<Particle> particles_;
    mutable bool motionStale_ = false;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    bool emitting_ = false;
    bool played_ = false;     // a play() whose end has not been reported yet
    float time_ = 0;
    float rateCarry_ = 0;     // fraction of a particle owed by the rate
    float timeScale_ = 1;
};

}  // namespace engine
