#pragma once
// PropertyTween<T>: plays one value from a start to an end through a getter and a setter.
// T is float, double, int (rounded), Vec2, Vec3 or Color (per channel).
//
// The start value is read when the tween starts (after its delay), so a tween placed after
// another in a sequence starts where that one ended. With an owner node the getter and setter
// are called only while the node lives; with an owner component also only while that
// component is on the node. Without an owner the tween lives until it finishes or is killed.

#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace tweenmath {

inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
inline int add(int a, int b) { return a + b; }
inline Vec2 add(Vec2 a, Vec2 b) { return a + b; }
inline Vec3 add(Vec3 a, Vec3 b) { return a + b; }
inline Color add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

// Value of loop k (0 for all but incremental loops) at eased progress e. e == 1 gives the end
// itself, not a + (b - a), which can be one float step off.
inline double mix(double a, double b, float e, int k) {
    if (k == 0) {
        if (e == 1.f) return b;
        if (e == 0.f) return a;
        return a + (b - a) * static_cast<double>(e);
    }
    if (e == 1.f) return b + (b - a) * k;
    return a + (b - a) * (k + static_cast<double>(e));
}
inline float mixf(float a, float b, float e, int k) {
    if (k == 0) {
        if (e == 1.f) return b;
        if (e == 0.f) return a;
        return a + (b - a) * e;
    }
    if (e == 1.f) return b + (b - a) * static_cast<float>(k);
    return a + (b - a) * (static_cast<float>(k) + e);
}

inline float lerp(float a, float b, float e, int k) { return mixf(a, b, e, k); }
inline double lerp(double a, double b, float e, int k) { return mix(a, b, e, k); }
inline int lerp(int a, int b, float e, int k) {
    return static_cast<int>(std::lround(mix(a, b, e, k)));
}
inline Vec2 lerp(Vec2 a, Vec2 b, float e, int k) { return {mixf(a.x, b.x, e, k), mixf(a.y, b.y, e, k)}; }
inline Vec3 lerp(Vec3 a, Vec3 b, float e, int k) {
    return {mixf(a.x, b.x, e, k), mixf(a.y, b.y, e, k), mixf(a.z, b.z, e, k)};
}
inline Color lerp(Color a, Color b, float e, int k) {
    return {mixf(a.r, b.r, e, k), mixf(a.g, b.g, e, k), mixf(a.b, b.b, e, k), mixf(a.a, b.a, e, k)};
}

}  // namespace tweenmath

template <class T>
class PropertyTween final : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    PropertyTween(Ease ease, Getter get, Setter set, T end, double duration, const Node* owner,
                  const Component* component = nullptr)
        : Tween(ease, owner), get_(std::move(get)), set_(std::move(set)), given_(end), end_(end),
          duration_(duration > 0 ? duration : 0), component_(component) {}

    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }

protected:
    double cycleDuration() const override { return duration_; }

    void capture() override {
        if (fromApplied_) return;
        if (targetLost()) return loseTarget();
        start_ = get_();
        end_ = isRelative() ? tweenmath::add(start_, given_) : given_;
    }

    void applyFrom() override {
        if (targetLost()) return loseTarget();
        T now = get_();
        start_ = isRelative() ? tweenmath::add(now, given_) : given_;
        end_ = now;
        fromApplied_ = true;
        set_(start_);
    }

    void render(int cycle, double t, bool forward, bool /*events*/) override {
        if (targetLost()) return loseTarget();
        double p = duration_ > 0 ? t / duration_ : (forward ? 1.0 : 0.0);
        if (loopType() == LoopType::Yoyo && (cycle & 1)) p = 1.0 - p;
        float e = engine::ease(ease(), static_cast<float>(p));
        int k = loopType() == LoopType::Incremental ? cycle : 0;
        set_(tweenmath::lerp(start_, end_, e, k));
    }

    bool targetLost() const override {
        if (Tween::targetLost()) return true;
        if (!component_) return false;
        Node* node = owner();
        if (!node) return true;
        for (auto& c : node->components())
            if (c.get() == component_) return c->destroyed();
        return true;
    }

private:
    Getter get_;
    Setter set_;
    T given_;
    T start_{};
    T end_;
    double duration_;
    const Component* component_;
    bool fromApplied_ = false;
};

}  // namespace engine
