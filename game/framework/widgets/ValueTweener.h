#pragma once
// ValueTweener<T>: the styles of UITweener for one value of type T (a vector, an opacity),
// played with the engine's tween library. A subclass says how to read and write the value and
// which library tween moves it:
//
//   Once        set a, tween to b, then onFinished
//   Loop        set a, tween to b, endlessly restarting from a
//   Repeatedly  set a, tween to b, then back to a (one sequence, so the turn is exact)
//   PingPong    tween from the current value to b; then endlessly b -> a -> b. The endless part
//               is a looping sequence that starts, by its delay, exactly when the first leg ends.
//
// Every leg eases with `ease` on its own, as a fresh run from its start would.

#include <initializer_list>
#include <optional>

#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"
#include "game/framework/widgets/UITweener.h"

template <class T>
class ValueTweener : public UITweener {
public:
    T from{};
    T to{};

    void StartValue() override {
        if (auto v = Read()) from = *v;
    }
    void EndValue() override {
        if (auto v = Read()) to = *v;
    }

protected:
    ValueTweener() = default;
    ValueTweener(const ValueTweener& o) = default;

    // The current value; nullopt when the target is missing (the subclass logs why).
    virtual std::optional<T> Read() const = 0;
    virtual void Write(const T& value) = 0;
    // A library tween from the value at its start to `target`; null when the target is missing.
    virtual engine::Tween* TweenTo(const T& target, double seconds) = 0;
    // The target a run from `start` aims at when it may not go the long way (rotations).
    virtual T ShortTarget(const T& /*start*/, const T& target) const { return target; }

    void RunStyle(bool forward) override {
        StopRun();
        std::optional<T> now = Read();
        if (!now) return;
        const T a = forward ? from : to;
        const T b = forward ? to : from;
        const double d = duration;
        switch (style) {
        case TweenStyle::Once: {
            Write(a);
            if (engine::Tween* t = TweenTo(b, d)) {
                t->setEase(ease).onComplete([this] { FinishOnce(); });
                Track(*t);
            }
            break;
        }
        case TweenStyle::Loop: {
            Write(a);
            if (engine::Tween* t = TweenTo(ShortTarget(a, b), d)) {
                t->setEase(ease).setLoops(engine::Tween::kInfinite, engine::LoopType::Restart);
                Track(*t);
            }
            break;
        }
        case TweenStyle::Repeatedly: {
            Write(a);
            engine::Tween* there = TweenTo(ShortTarget(a, b), d);
            engine::Tween* back = TweenTo(a, d);
            if (!there || !back) return KillStrays({there, back});
            auto& seq = engine()->tweens().sequence(node());
            seq.append(there->setEase(ease)).append(back->setEase(ease));
            Track(seq);
            break;
        }
        case TweenStyle::PingPong: {
            const T b1 = ShortTarget(*now, b);
            const T a1 = ShortTarget(b1, a);
            const T b2 = ShortTarget(a1, b);
            engine::Tween* first = TweenTo(b1, d);
            engine::Tween* toA = TweenTo(a1, d);
            engine::Tween* toB = TweenTo(b2, d);
            if (!first || !toA || !toB) return KillStrays({first, toA, toB});
            first->setEase(ease);
            Track(*first);
            auto& seq = engine()->tweens().sequence(node());
            seq.append(toA->setEase(ease)).append(toB->setEase(ease));
            seq.setDelay(d).setLoops(engine::Tween::kInfinite, engine::LoopType::Restart);
            Track(seq);
            break;
        }
        }
    }

private:
    static void KillStrays(std::initializer_list<engine::Tween*> made) {
        for (engine::Tween* t : made)
            if (t) t->kill();
    }
};
