#pragma once
// TweenHandle: a weak handle to a tween that game code can keep. Once the tween is gone
// (killed, finished with auto-kill, its target destroyed, its manager shut down) the handle
// is empty and every call on it does nothing. Copies refer to the same tween.

#include <memory>

#include "engine/tween/Tween.h"

namespace engine {

class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(Tween& tween) : tween_(tween.weak_from_this()) {}  // NOLINT: implicit on purpose

    // The tween while it is active; null once it is gone.
    Tween* get() const {
        auto t = tween_.lock();
        return t && t->isActive() ? t.get() : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool isActive() const { return get() != nullptr; }
    bool isPlaying() const {
        auto t = tween_.lock();
        return t && t->isPlaying();
    }

    void kill(bool complete = false) { with([&](Tween& t) { t.kill(complete); }); }
    void complete() { with([](Tween& t) { t.complete(); }); }
    void pause() { with([](Tween& t) { t.pause(); }); }
    void play() { with([](Tween& t) { t.play(); }); }
    void restart(bool includeDelay = true) { with([&](Tween& t) { t.restart(includeDelay); }); }
    void playBackwards() { with([](Tween& t) { t.playBackwards(); }); }
    void playForward() { with([](Tween& t) { t.playForward(); }); }
    void reset() { tween_.reset(); }

private:
    template <class Fn> void with(Fn&& fn) {
        // Held for the call, so a tween that kills itself in a callback stays valid until it returns.
        if (auto t = tween_.lock(); t && t->isActive()) fn(*t);
    }

    std::weak_ptr<Tween> tween_;
};

}  // namespace engine
