/*
 * Runs the life of a tween: options, controls, and the clock that turns frame time into rendered
 * positions. step() handles target loss, pause and delay, then advance() moves through one or more
 * loops, calling the subclass through render() and firing callbacks, and settle() finishes up.
 * Callbacks may call the controls in the middle of a step, so busy_ makes complete(), restart()
 * and a completing kill() wait for settle(), while a plain kill() sets killed_, which is tested
 * after renders and callbacks. Nested tweens skip step() and are advanced by their sequence.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/tween/Sequence.h"

namespace engine {
namespace {
// Frame times summed in doubles land a hair off the exact ends; a tween whose remaining time
// is below this counts as arrived, so a 1 s tween ends on the 60th frame of 1/60 s.
constexpr double kEps = 1e-9;
// Endless loops of a shorter cycle would spin within one frame.
constexpr double kMinEndlessCycle = 1e-6;
}  // namespace

Tween::Tween(Ease ease, const Node* owner) : ease_(ease), owner_(owner), hasOwner_(owner != nullptr) {}

// ---------------------------------------------------------------- options

Tween& Tween::setDelay(double seconds) {
    // Written this way round so that NaN also becomes 0.
    if (!(seconds > 0)) seconds = 0;
    delay_ = seconds;
    if (!started_) delayLeft_ = seconds;
    return *this;
}

Tween& Tween::setEase(Ease ease) {
    ease_ = ease;
    return *this;
}

// Zero counts as one loop and a negative number as endless. Example: setLoops(2) during the third
// loop (cycle_ 2) gives 3, so that loop still plays out.
Tween& Tween::setLoops(int loops, LoopType type) {
    if (loops == 0) loops = 1;
    if (loops < 0) loops = kInfinite;
    // A playing tween keeps the loop it is in.
    if (started_ && loops != kInfinite && loops <= cycle_) loops = cycle_ + 1;
    loops_ = loops;
    loopType_ = type;
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    relative_ = relative;
    return *this;
}

// Applies the start value at once, not when the delay ends. setRelative() has to come before it,
// because applyFrom() reads that flag.
Tween& Tween::from() {
    if (started_) {
        Log::warn("Tween", "from() after the tween started is ignored");
        return *this;
    }
    applyFrom();
    return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::setId(TweenId id) {
    id_ = std::move(id);
    return *this;
}

Tween& Tween::onStart(Callback fn) {
    onStart_ = std::move(fn);
    return *this;
}

Tween& Tween::onUpdate(Callback fn) {
    onUpdate_ = std::move(fn);
    return *this;
}

Tween& Tween::onStepComplete(Callback fn) {
    onStepComplete_ = std::move(fn);
    return *this;
}

Tween& Tween::onComplete(Callback fn) {
    onComplete_ = std::move(fn);
    return *this;
}

// ---------------------------------------------------------------- state

bool Tween::isActive() const {
    // A nested tween has no clock of its own, so its state follows the parent; with the parent
    // gone it is inactive.
    if (nested_) return !killed_ && parent_ && parent_->isActive();
    return !killed_ && !(completed_ && autoKill_) && !targetLost();
}

bool Tween::isPlaying() const {
    if (nested_) return !killed_ && parent_ && parent_->isPlaying();
    return isActive() && !paused_ && !completed_;
}

// Computed live until the start, so a sequence still being built reports its current length; after
// that the value fixed by begin() holds.
double Tween::duration() const { return started_ ? cycleLength_ : std::max(0.0, cycleDuration()); }

double Tween::totalDuration() const {
    if (loops_ == kInfinite) return std::numeric_limits<double>::infinity();
    return duration() * loops_;
}

bool Tween::targets(const Node& node) const { return hasOwner_ && owner_.get() == &node; }

// ---------------------------------------------------------------- controls

void Tween::kill(bool complete) {
    if (killed_) return;
    assert(!nested_ && "kill() of a tween inside a sequence: kill the sequence instead");
    if (nested_) return;
    // A plain kill takes effect at once, even mid-step: the step stops after the callback.
    if (busy_ && complete) {
        // Completing now would run advance() inside itself, so both wishes are noted and settle()
        // carries them out, completion first.
        completeRequested_ = true;
        killRequested_ = true;
        return;
    }
    if (complete) completeNow();
    killed_ = true;
}

void Tween::complete() {
    assert(!nested_ && "complete() of a tween inside a sequence: complete the sequence instead");
    if (killed_ || nested_ || completed_) return;
    if (busy_) {
        completeRequested_ = true;
        return;
    }
    completeNow();
}

void Tween::pause() {
    assert(!nested_ && "pause() of a tween inside a sequence: pause the sequence instead");
    if (!nested_) paused_ = true;
}

void Tween::play() {
    assert(!nested_ && "play() of a tween inside a sequence: play the sequence instead");
    if (!nested_) paused_ = false;
}

void Tween::restart(bool includeDelay) {
    assert(!nested_ && "restart() of a tween inside a sequence: restart the sequence instead");
    if (killed_ || nested_) return;
    if (busy_) {
        restartRequested_ = true;
        restartWithDelay_ = includeDelay;
        return;
    }
    if (started_) {
        // Puts the target back to the start without firing callbacks. started_ stays set, so the
        // start value is not read again and onStart does not fire a second time.
        render(0, 0, false, false);
        if (killed_) return;
    }
    cycle_ = 0;
    time_ = 0;
    atEnd_ = false;
    completed_ = false;
    backwards_ = false;
    paused_ = false;
    delayLeft_ = includeDelay ? delay_ : 0;
}

void Tween::playBackwards() {
    assert(!nested_ && "playBackwards() of a tween inside a sequence: use the sequence");
    if (killed_ || nested_) return;
    // Otherwise clearing completed_ lets a finished tween turn round and play back from its end.
    if (completed_ && backwards_) return;  // already back at the start
    backwards_ = true;
    completed_ = false;
    paused_ = false;
}

void Tween::playForward() {
    assert(!nested_ && "playForward() of a tween inside a sequence: use the sequence");
    if (killed_ || nested_) return;
    if (completed_ && !backwards_) return;  // already at the end
    backwards_ = false;
    completed_ = false;
    paused_ = false;
}

// ---------------------------------------------------------------- playing

bool Tween::step(double& delta) {
    if (killed_ || nested_) return false;
    if (targetLost()) {
        // A lost target ends the tween without onComplete.
        killed_ = true;
        return false;
    }
    if (completed_) return false;
    if (paused_) return true;
    if (!(delta > 0)) delta = 0;
    if (!backwards_ && delayLeft_ > 0) {
        if (delta < delayLeft_ - kEps) {
            delayLeft_ -= delta;
            delta = 0;
            return true;
        }
        // The rest of the frame goes into playing: with 0.5 s of delay left and a frame of 0.7 s,
        // the tween starts 0.2 s in.
        delta = std::max(0.0, delta - delayLeft_);
        delayLeft_ = 0;
    }
    busy_ = true;
    const bool forward = !backwards_;
    bool reached = advance(delta, forward, true);
    // A callback that turned the tween around mid-step made it play on, not finish.
    if (reached && backwards_ == forward) reached = false;
    settle(reached);
    return !killed_ && !completed_;
}

// Runs once, on the first advance. The start value is captured before onStart fires, so changes
// made in that callback do not alter it.
void Tween::begin(bool events) {
    started_ = true;
    cycleLength_ = std::max(0.0, cycleDuration());
    if (loops_ == kInfinite && cycleLength_ < kMinEndlessCycle) {
        Log::warn("Tween", "endless loops of a zero-length tween play once");
        loops_ = 1;
    }
    capture();
    if (killed_) return;
    if (events) fire(onStart_, "onStart");
}

// Moves by delta in one direction, through as many loops as it covers, and returns true on
// reaching the last end in that direction. Example: with a 1 s cycle at 0.9 and a delta of 0.3,
// the loop's end is rendered, cycle_ goes up and the remaining 0.2 s are played in the next loop.
// Inner loop ends fire only onStepComplete, so onUpdate fires at most once per call.
bool Tween::advance(double& delta, bool forward, bool events) {
    if (!started_) {
        begin(events);
        if (killed_) return false;
    }
    if (!(delta > 0)) delta = 0;
    const double length = cycleLength_;
    for (;;) {
        if (forward) {
            const double room = length - time_;
            if (delta < room - kEps) {
                time_ += delta;
                delta = 0;
                atEnd_ = false;
                render(cycle_, time_, true, events);
                if (killed_) return false;
                if (events) fire(onUpdate_, "onUpdate");
                return false;
            }
            // Arrival is accepted within kEps, so delta can be a hair smaller than room and must
            // not go negative.
            delta = std::max(0.0, delta - room);
            // The exact length is used, not a sum, so the end renders as full progress.
            time_ = length;
            render(cycle_, length, true, events);
            if (killed_) return false;
            if (loops_ != kInfinite && cycle_ + 1 >= loops_) {
                atEnd_ = true;
                if (events) {
                    fire(onUpdate_, "onUpdate");
                    if (killed_) return false;
                    fire(onStepComplete_, "onStepComplete");
                }
                return !killed_;
            }
            if (events) {
                fire(onStepComplete_, "onStepComplete");
                if (killed_) return false;
            }
            ++cycle_;
            time_ = 0;
            // A sequence that restarts must put its children back before playing them again. This
            // happens without events, so callbacks passed on the way back stay silent.
            if (jumpsAtLoop()) {
                render(cycle_, 0, false, false);
                if (killed_) return false;
            }
        } else {
            // Cleared so that a sequence can play this child forward again after rewinding it.
            atEnd_ = false;
            const double room = time_;
            if (delta < room - kEps) {
                time_ -= delta;
                delta = 0;
                render(cycle_, time_, false, events);
                if (killed_) return false;
                if (events) fire(onUpdate_, "onUpdate");
                return false;
            }
            delta = std::max(0.0, delta - room);
            time_ = 0;
            render(cycle_, 0, false, events);
            if (killed_) return false;
            if (cycle_ == 0) {
                if (events) {
                    fire(onUpdate_, "onUpdate");
                    if (killed_) return false;
                    fire(onStepComplete_, "onStepComplete");
                }
                return !killed_;
            }
            if (events) {
                fire(onStepComplete_, "onStepComplete");
                if (killed_) return false;
            }
            --cycle_;
            time_ = length;
            if (jumpsAtLoop()) {
                // The mirror of the forward case: entering the previous loop from its end,
                // children are first moved to their ends silently.
                render(cycle_, length, true, false);
                if (killed_) return false;
            }
        }
    }
}

void Tween::settle(bool reached) {
    // Cleared before onComplete fires, so a restart() called there acts at once and step() then
    // reports that the tween plays on.
    busy_ = false;
    if (killed_) return;
    // The requests are taken and cleared together, so none is left over for a later step.
    // Completion comes first, then kill, and a restart happens only if the tween survives both.
    const bool wantComplete = std::exchange(completeRequested_, false);
    const bool wantKill = std::exchange(killRequested_, false);
    const bool wantRestart = std::exchange(restartRequested_, false);
    if (reached) {
        completed_ = true;
        fire(onComplete_, "onComplete");
    } else if (wantComplete) {
        completeNow();
    }
    if (killed_) return;
    if (wantKill) {
        killed_ = true;
        return;
    }
    if (wantRestart) restart(restartWithDelay_);
}

// Jumps to the end in the current direction, skipping any delay left but still firing the
// callbacks on the way. Played backwards, that end is the start.
void Tween::completeNow() {
    if (killed_ || completed_) return;
    busy_ = true;
    if (!started_) {
        begin(true);
        if (killed_) {
            busy_ = false;
            return;
        }
    }
    // An endless tween finishes the loop it is in: in cycle 4, loops_ becomes 5.
    if (loops_ == kInfinite) loops_ = cycle_ + 1;
    // Infinity minus a loop's length stays infinite, so advance() runs on to the last end.
    double all = std::numeric_limits<double>::infinity();
    bool reached = advance(all, !backwards_, true);
    settle(reached);
}

// An exception from a callback is logged and goes no further, so the step that fired it still
// reaches settle() and busy_ is cleared.
void Tween::fire(const Callback& fn, const char* what) {
    if (!fn) return;
    // A copy: the callback may replace itself (onComplete(...) from inside onComplete).
    Callback call = fn;
    try {
        call();
    } catch (const std::exception& e) {
        Log::error("Tween", std::string(what) + " threw: " + e.what());
    } catch (...) {
        Log::error("Tween", std::string(what) + " threw");
    }
}

}  // namespace engine
