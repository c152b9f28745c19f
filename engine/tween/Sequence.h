#pragma once
// Sequence: a tween made of tweens and callbacks placed on a timeline.
//   append(t)            t starts when everything placed so far has ended
//   join(t)              t starts with the tween placed last
//   insert(at, t)        t starts at `at` seconds
//   prepend(t)           t starts at 0 and everything else moves later by its length
//   appendInterval(s)    the next append waits s seconds more
//   appendCallback(fn)   fn runs when the playhead reaches the current end
// A placed tween's delay shifts it on the timeline. Build the sequence before it starts (its
// first update); a tween can be placed only before it started and in one sequence only.
//
// The playhead moves through the timeline in time order, even when one frame spans several
// steps: a tween that ends in that frame is finished before the next one reads its start
// value. Callbacks fire whenever the playhead passes them, in either direction. Endless loops
// are not allowed inside a sequence (they play once). Incremental loops of a sequence restart.

#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence final : public Tween {
public:
    explicit Sequence(const Node* owner = nullptr);
    ~Sequence() override;

    Sequence& append(Tween& tween);
    Sequence& join(Tween& tween);
    Sequence& insert(double at, Tween& tween);
    Sequence& prepend(Tween& tween);
    Sequence& appendInterval(double seconds);
    Sequence& prependInterval(double seconds);
    Sequence& appendCallback(Callback fn);
    Sequence& insertCallback(double at, Callback fn);
    Sequence& prependCallback(Callback fn);

    // The options of Tween, returning the sequence so building can go on.
    Sequence& setDelay(double seconds) { Tween::setDelay(seconds); return *this; }
    Sequence& setEase(Ease e) { Tween::setEase(e); return *this; }
    Sequence& setLoops(int loops, LoopType type = LoopType::Restart) { Tween::setLoops(loops, type); return *this; }
    Sequence& setAutoKill(bool autoKill) { Tween::setAutoKill(autoKill); return *this; }
    Sequence& setId(TweenId id) { Tween::setId(std::move(id)); return *this; }
    Sequence& onStart(Callback fn) { Tween::onStart(std::move(fn)); return *this; }
    Sequence& onUpdate(Callback fn) { Tween::onUpdate(std::move(fn)); return *this; }
    Sequence& onStepComplete(Callback fn) { Tween::onStepComplete(std::move(fn)); return *this; }
    Sequence& onComplete(Callback fn) { Tween::onComplete(std::move(fn)); return *this; }

    bool targets(const Node& node) const override;
    std::size_t size() const { return items_.size(); }

protected:
    double cycleDuration() const override { return length_; }
    void render(int cycle, double t, bool forward, bool events) override;
    bool jumpsAtLoop() const override { return loopType() != LoopType::Yoyo; }

private:
    struct Item {
        double start = 0;
        double length = 0;
        std::shared_ptr<Tween> tween;  // or a callback
        Callback callback;
        bool passed = false;  // the playhead is at or beyond a callback
    };

    bool canBuild(const char* what) const;
    std::shared_ptr<Tween> adopt(Tween& tween, const char* what);
    void place(Item item, bool front = false);
    void shift(double seconds);
    void moveChildren(double to, bool forward, bool events);
    void visitForward(Item& item, double at, bool events);
    void visitBackward(Item& item, double at, bool events);

    std::vector<Item> items_;  // by start time; equal starts in placing order
    double length_ = 0;
    double lastStart_ = 0;
    double playhead_ = 0;      // where the children stand, in timeline seconds
};

}  // namespace engine
