/*
 * Emits, ages and draws the particles of one effect. Each update runs simulate(), which first ages
 * the living and drops the expired, then works out which part of the emission cycle the step
 * covered and passes it to emitOver(), which turns rate and bursts into spawn() calls. Ageing
 * comes first so that new particles begin at age 0. Positions are not advanced there: simulate()
 * only marks them stale, and updateMotion() computes them when draw() or particles() needs them.
 */
#include "engine/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Engine.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;
// Cycles handled in one step at most (a very short looping cycle after a long stall).
constexpr int kMaxCyclesPerStep = 64;
}  // namespace

ParticleEffect::ParticleEffect() { setRaycastTarget(false); }

// A copy takes the description and time scale but no particles, emission state or onFinished
// listeners, so it begins idle.
ParticleEffect::ParticleEffect(const ParticleEffect& o)
    : Cloneable<ParticleEffect, ui::Graphic>(o), data_(o.data_), timeScale_(o.timeScale_) {}

void ParticleEffect::setData(std::shared_ptr<const ParticleData> data) {
    data_ = std::move(data);
    markChanged();
}

// At start rather than awake so that code may add the component and then give it its data.
void ParticleEffect::start() {
    // Skipped if code has already called play(), which would otherwise begin again from time 0.
    if (data_ && data_->playOnAwake && !played_) play();
}

// Resets only the emission clock; particles still alive from an earlier play() live on beside the
// new ones.
void ParticleEffect::play() {
    if (!data_) return;
    emitting_ = true;
    played_ = true;
    time_ = 0;
    rateCarry_ = 0;
}

// played_ stays set, so onFinished comes from a later simulate(), not from inside this call, even
// when the particles are cleared.
void ParticleEffect::stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
    markChanged();
}

// Linear in age: from 20 to 0 over 1 s, the size at 0.25 s is 15. A lifetime of 0 counts as fully
// aged, which avoids dividing by zero.
float ParticleEffect::sizeOf(const Particle& p) const {
    float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.f, 1.f) : 1.f;
    return lerp(p.startSize, p.endSize, t);
}

Color ParticleEffect::colorOf(const Particle& p) const {
    Color a = data_ ? data_->startColor : Color::white();
    Color b = data_ ? data_->endColor : a;
    float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.f, 1.f) : 1.f;
    Color tint = color();
    return {lerp(a.r, b.r, t) * tint.r, lerp(a.g, b.g, t) * tint.g, lerp(a.b, b.b, t) * tint.b, lerp(a.a, b.a, t) * tint.a};
}

void ParticleEffect::simulate(float dt) {
    float step = dt * timeScale_;
    if (data_ && step > 0) {
        const ParticleData& d = *data_;
        for (std::size_t i = 0; i < particles_.size();) {
            Particle& p = particles_[i];
            p.age += step;
            if (p.age >= p.lifetime) {
                // The last particle fills the gap, and i stays put so that it is aged in this pass
                // too. This changes the drawing order.
                p = particles_.back();
                particles_.pop_back();
                continue;
            }
            ++i;
        }
        if (emitting_) {
            // The step as a span of emission time, below zero during the delay. With a delay of
            // 0.5, time 0.4 and step 0.2, it runs from -0.1 to 0.1 and is cut to [0, 0.1).
            float from = time_ - d.startDelay;
            time_ += step;
            float to = time_ - d.startDelay;
            if (to > 0) {
                from = std::max(from, 0.f);
                float cycle = d.duration;
                // The span must have some width, since emitOver() leaves out its end; 1e-6 lets
                // bursts at time 0 through while the rate adds next to nothing.
                if (cycle <= 0) {
                    // An instant effect: its bursts at time 0, once.
                    if (from == 0) emitOver(0, 1e-6f);
                    emitting_ = false;
                } else if (!d.looping) {
                    // Cuts the last step at the cycle's end: with a duration of 1, a step from
                    // 0.95 to 1.05 emits over [0.95, 1) and ends emission.
                    float end = std::min(to, cycle);
                    if (from < end) emitOver(from, end);
                    if (to >= cycle) emitting_ = false;
                } else {
                    // Splits the step at cycle ends: with a cycle of 1, from 0.9 to 1.2 becomes
                    // [0.9, 1) and [0, 0.2), so bursts at time 0 fire again. Time left when the
                    // guard runs out is dropped.
                    float local = std::fmod(from, cycle);
                    float remaining = to - from;
                    for (int guard = 0; remaining > 0 && guard < kMaxCyclesPerStep; ++guard) {
                        float span = std::min(remaining, cycle - local);
                        emitOver(local, local + span);
                        local += span;
                        remaining -= span;
                        if (local >= cycle) local = 0;
                    }
                }
            }
        }
        motionStale_ = true;
        markChanged();
    }
    // Checked even when the step is zero, so a stop() is still reported. played_ is cleared before
    // the call so that a listener may play() again.
    if (played_ && !emitting_ && particles_.empty()) {
        played_ = false;
        onFinished.invoke();
    }
}

// Computes from the emission values, not the previous frame, so the frame rate does not bend the
// path. With start velocity 100 up, gravity -500 and age 0.2, the rise is 20 - 10 = 10.
void ParticleEffect::updateMotion() const {
    if (!motionStale_) return;
    motionStale_ = false;
    const Vec2 g = data_ ? data_->gravity : Vec2{};
    for (Particle& p : particles_) {
        const float t = p.age;
        p.velocity = p.startVelocity + g * t;
        p.position = p.origin + p.startVelocity * t + g * (0.5f * t * t);
        p.rotation = p.startRotation + p.angularVelocity * t;
    }
}

void ParticleEffect::emitOver(float from, float to) {
    const ParticleData& d = *data_;
    rateCarry_ += d.rate * (to - from);
    // Frame times do not add up exactly; without the slack 5 per second for 1 s could give 4.
    int fromRate = int(std::floor(rateCarry_ + 1e-3f));
    // Keeps the fraction for later steps: a rate of 20 at 60 steps per second adds a third each
    // time, one particle every third step. The slack can leave it slightly below zero.
    rateCarry_ -= float(fromRate);
    spawn(fromRate);
    for (const auto& b : d.bursts) {
        // The end is left out so that a burst on the border of two steps fires once, in the later
        // one.
        if (b.time < from || b.time >= to) continue;
        Engine* e = engine();
        // The + 1 lets maxCount itself be drawn.
        int count = e && b.maxCount > b.minCount ? e->random().range(b.minCount, b.maxCount + 1) : b.minCount;
        spawn(count);
    }
}

void ParticleEffect::spawn(int count) {
    Engine* e = engine();
    if (!e || count <= 0) return;
    const ParticleData& d = *data_;
    Random& r = e->random();
    bool world = d.worldSpace;
    Affine2 toCanvas = world ? ui::RectTransform::canvasMatrixOf(node()) : Affine2{};
    // Particles over the cap are lost, not owed: with 95 alive and a cap of 100, a burst of 10
    // adds 5.
    for (int k = 0; k < count && int(particles_.size()) < d.maxParticles; ++k) {
        Particle p;
        p.lifetime = r.range(d.lifetime.x, d.lifetime.y);
        float speed = r.range(d.speed.x, d.speed.y);
        float angle = (d.direction + r.range(-d.spread / 2, d.spread / 2)) * kDegToRad;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        if (d.emitRadius > 0) {
            float a = r.range(0.f, 360.f) * kDegToRad;
            // The square root spreads the points evenly over the disc; a plain factor would crowd
            // them at the centre.
            float rad = d.emitRadius * std::sqrt(r.value());
            p.position = {std::cos(a) * rad, std::sin(a) * rad};
        }
        p.rotation = r.range(d.startRotation.x, d.startRotation.y);
        p.angularVelocity = r.range(d.angularVelocity.x, d.angularVelocity.y);
        p.startSize = r.range(d.startSize.x, d.startSize.y);
        p.endSize = d.hasEndSize ? r.range(d.endSize.x, d.endSize.y) : p.startSize;
        if (world) {
            p.position = toCanvas.apply(p.position);
            p.velocity = toCanvas.applyVector(p.velocity);
        }
        // Copied only after the change to canvas space, because updateMotion() rebuilds position,
        // velocity and rotation from these.
        p.origin = p.position;
        p.startVelocity = p.velocity;
        p.startRotation = p.rotation;
        particles_.push_back(p);
    }
}

void ParticleEffect::draw(DrawContext& ctx) {
    if (!data_ || particles_.empty()) return;
    updateMotion();
    const Sprite* sprite = data_->sprite.get();
    const Texture* texture = sprite ? sprite->texture.get() : nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture && sprite->region.w > 0 && texture->width() > 0 && texture->height() > 0) {
        u0 = sprite->region.x / float(texture->width());
        v0 = sprite->region.y / float(texture->height());
        u1 = (sprite->region.x + sprite->region.w) / float(texture->width());
        v1 = (sprite->region.y + sprite->region.h) / float(texture->height());
    }
    // World particles are kept in canvas space; the inverse brings their corners back to the
    // node's space, so moving the node does not drag them along.
    Affine2 fromCanvas = data_->worldSpace ? ui::RectTransform::canvasMatrixOf(node()).inverse() : Affine2{};
    vertices_.clear();
    indices_.clear();
    for (const Particle& p : particles_) {
        float h = sizeOf(p) / 2;
        if (h <= 0) continue;
        Color c = colorOf(p);
        c.a *= ctx.alpha();
        if (c.a <= 0) continue;
        float rad = p.rotation * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
        const Vec2 corners[4] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};  // top-left, clockwise
        const Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        int base = int(vertices_.size());
        for (int i = 0; i < 4; ++i) {
            Vec2 q{p.position.x + corners[i].x * cs - corners[i].y * sn, p.position.y + corners[i].x * sn + corners[i].y * cs};
            if (data_->worldSpace) q = fromCanvas.apply(q);
            vertices_.push_back(Vertex{q, c, uvs[i]});
        }
        // Two triangles per quad, counted from base because skipped particles add no vertices: the
        // second quad drawn uses 4, 5, 6 and 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    }
    if (!indices_.empty())
        ctx.drawTriangles(texture, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
}

}  // namespace engine
