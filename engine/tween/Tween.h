#pragma once
// Tween: something that plays on the frame clock. It waits out its delay once, then plays a
// cycle of duration() seconds loops() times, forward or (after playBackwards) backward.
//
// Time is consumed, never polled: step(delta) takes what the tween still needs and leaves the
// rest in delta, and a frame that spans several loops plays all of them. Nested tweens are
// placed by their sequence at exact positions, so chains do not drift. End values are exact.
//
// Events, in the order one frame fires them: onStart (first start, after the delay) ->
// onUpdate (values set) -> onStepComplete (each loop end) -> onComplete (finished, or
// complete() called). kill() fires nothing. Callbacks may create, kill or complete any tween,
// this one included: a kill takes effect at once; complete() or restart() asked of a tween in
// the middle of its step is done as soon as that step ends.
//
// A tween bound to a node (its owner) ends silently when the node is destroyed.

#include <functional>
#include <limits>
#include <memory>

#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenId.h"

namespace engine {

class Sequence;
class TweenManager;

enum class LoopType {
    Restart,      // every loop plays from the start again
    Yoyo,         // loops alternate forward and backward
    Incremental,  // every loop goes on from where the last one ended (sequences restart)
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    static constexpr int kInfinite = -1;

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- options: chainable; delay and loops take effect only before the tween starts ----
    Tween& setDelay(double seconds);
    Tween& setEase(Ease ease);
    // How many times the cycle plays; kInfinite (-1) loops until killed. 0 counts as 1.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    // The value given at creation is an offset from the start value, read when the tween starts.
    Tween& setRelative(bool relative = true);
    // Plays from the value given at creation to the current one. The current value is read and
    // the given one applied right now, so set relative first.
    Tween& from();
    // Off: a finished tween stays with its manager, so it can be restarted or played backwards.
    Tween& setAutoKill(bool autoKill);
    Tween& setId(TweenId id);
    Tween& onStart(Callback fn);
    Tween& onUpdate(Callback fn);
    Tween& onStepComplete(Callback fn);
    Tween& onComplete(Callback fn);

    // ---- controls (tweens inside a sequence are controlled through the sequence) ----
    // Stops the tween for good; complete=true first plays it to the end as complete() does.
    void kill(bool complete = false);
    // Plays the rest at once (every event it passes fires) and finishes. An endless tween ends
    // at the end of its current loop.
    void complete();
    void pause();
    void play();  // resumes after pause(); a finished tween needs restart() or playBackwards()
    // Back to the start state (the values read when it first started) and plays again.
    void restart(bool includeDelay = true);
    // Plays from where it is back to its start, then finishes (onComplete fires there). A tween
    // that has not started is at its start already and finishes on its next update.
    void playBackwards();
    void playForward();

    // ---- state ----
    // Still alive: not killed, target alive, and not finished with auto-kill on.
    bool isActive() const;
    // Active and moving (or waiting out its delay): not paused and not finished.
    bool isPlaying() const;
    bool isComplete() const { return completed_; }
    bool isPaused() const { return paused_; }
    bool isBackwards() const { return backwards_; }
    bool hasStarted() const { return started_; }
    bool isNested() const { return nested_; }
    // Seconds played since the start, loops included, delay excluded.
    double elapsed() const { return started_ ? cycle_ * cycleLength_ + time_ : 0; }
    double duration() const;       // one loop
    double totalDuration() const;  // all loops; infinity for endless ones
    double delay() const { return delay_; }
    int loops() const { return loops_; }
    int completedLoops() const { return atEnd_ ? loops_ : cycle_; }
    LoopType loopType() const { return loopType_; }
    Ease ease() const { return ease_; }
    bool isRelative() const { return relative_; }
    bool autoKill() const { return autoKill_; }
    const TweenId& id() const { return id_; }
    Node* owner() const { return owner_.get(); }
    // Whether this tween plays on that node (a sequence: on it or through one of its tweens).
    virtual bool targets(const Node& node) const;

    // Advances by delta seconds in the play direction; the time it did not need stays in delta.
    // Returns whether it still has time to play. The manager calls this every frame.
    bool step(double& delta);

protected:
    Tween(Ease ease, const Node* owner);

    virtual double cycleDuration() const = 0;
    // Reads start values; called once, when the tween first starts.
    virtual void capture() {}
    virtual void applyFrom() {}
    // Shows the state at time t (in [0, duration]) of the given loop. `forward` tells which
    // way the playhead moves, which is what a zero-length cycle needs to pick its start or end.
    virtual void render(int cycle, double t, bool forward, bool events) = 0;
    // Whether the playhead jumps back to time 0 between loops in a way render() must be told.
    virtual bool jumpsAtLoop() const { return false; }
    virtual bool targetLost() const { return hasOwner_ && !owner_; }
    // The target went away while the tween plays: end silently.
    void loseTarget() { killed_ = true; }

private:
    friend class Sequence;
    friend class TweenManager;

    void begin(bool events);
    bool advance(double& delta, bool forward, bool events);
    void settle(bool reached);
    void completeNow();
    void fire(const Callback& fn, const char* what);
    bool removable() const { return killed_ || nested_ || (completed_ && autoKill_); }

    // options
    Ease ease_;
    double delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool relative_ = false;
    bool autoKill_ = true;
    TweenId id_;
    Callback onStart_, onUpdate_, onStepComplete_, onComplete_;
    NodeRef owner_;
    bool hasOwner_;

    // play state
    double delayLeft_ = 0;
    double cycleLength_ = 0;
    double time_ = 0;  // in the current cycle
    int cycle_ = 0;
    bool started_ = false;
    bool paused_ = false;
    bool backwards_ = false;
    bool completed_ = false;
    bool killed_ = false;
    bool atEnd_ = false;  // at the very end of the last loop
    // Once placed in a sequence a tween stays nested, even after the sequence is gone.
    bool nested_ = false;
    Sequence* parent_ = nullptr;

    // requests made while the tween is moving, carried out once it has
    bool busy_ = false;
    bool completeRequested_ = false;
    bool killRequested_ = false;
    bool restartRequested_ = false;
    bool restartWithDelay_ = true;
};

}  // namespace engine
