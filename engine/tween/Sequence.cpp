/*
 * Builds a timeline of tweens and callbacks and plays it by moving one playhead. Building calls
 * change items_ and length_ and are refused once the sequence has started, because begin() fixes
 * the loop length. While playing, the base class calls render() with a position inside a loop;
 * render() turns it into a timeline position and moveChildren() walks there, visiting the items on
 * the way. Children are moved through advance(), not step(), so their delay becomes part of their
 * start time.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr double kEps = 1e-9;
}

Sequence::Sequence(const Node* owner) : Tween(Ease::Linear, owner) {}

// Children may outlive the sequence if someone else shares them, and parent_ is a plain pointer,
// so it is cleared here. Such a child stays nested and reports itself inactive.
Sequence::~Sequence() {
    for (auto& item : items_)
        if (item.tween) item.tween->parent_ = nullptr;
}

// ---------------------------------------------------------------- building

bool Sequence::canBuild(const char* what) const {
    assert(!hasStarted() && "a sequence is built before it starts: build it in the frame you create it");
    if (hasStarted()) {
        Log::error("Tween", std::string(what) + " on a sequence that already started is ignored");
        return false;
    }
    return true;
}

// Takes shared ownership of a tween, or returns null and leaves it unchanged. The walk up the
// parents stops a sequence from being placed inside one of its own descendants, which would make
// it drive itself.
std::shared_ptr<Tween> Sequence::adopt(Tween& tween, const char* what) {
    if (!canBuild(what)) return nullptr;
    bool cycle = &tween == this;
    for (const Tween* p = parent_; p && !cycle; p = p->parent_) cycle = p == &tween;
    assert(!cycle && "a sequence cannot contain itself");
    assert(!tween.nested_ && "that tween is in a sequence already");
    assert(!tween.started_ && "place tweens in a sequence before they start");
    assert(!tween.killed_ && "that tween was killed");
    auto owned = tween.weak_from_this().lock();
    if (cycle || tween.nested_ || tween.started_ || tween.killed_ || !owned) {
        Log::error("Tween", std::string(what) + ": tween is nested, started, killed or not made by a manager; ignored");
        return nullptr;
    }
    if (tween.loops_ == kInfinite) {
        Log::warn("Tween", std::string(what) + ": endless loops inside a sequence play once");
        tween.loops_ = 1;
    }
    tween.nested_ = true;
    tween.parent_ = this;
    return owned;
}

// Keeps items_ sorted by start. With items at 0, 1 and 1, a new one at 1 goes after both, or
// before both when front is set. length_ only grows: a 0.5 s tween inserted at 1 in a 3 s sequence
// leaves it at 3.
void Sequence::place(Item item, bool front) {
    auto at = front ? std::lower_bound(items_.begin(), items_.end(), item.start,
                                       [](const Item& i, double s) { return i.start < s; })
                    : std::upper_bound(items_.begin(), items_.end(), item.start,
                                       [](double s, const Item& i) { return s < i.start; });
    length_ = std::max(length_, item.start + item.length);
    items_.insert(at, std::move(item));
}

// lastStart_ moves along, so that a later join() still lines up with the tween placed last.
void Sequence::shift(double seconds) {
    for (auto& item : items_) item.start += seconds;
    length_ += seconds;
    lastStart_ += seconds;
}

Sequence& Sequence::insert(double at, Tween& tween) {
    auto owned = adopt(tween, "insert()");
    if (!owned) return *this;
    at = std::max(0.0, at);
    // The delay of a placed tween is where it sits on the timeline.
    double start = at + tween.delay_;
    tween.delay_ = tween.delayLeft_ = 0;
    Item item;
    item.start = start;
    // Measured once, so loops and other options that change the child's duration must be set
    // before it is placed.
    item.length = tween.totalDuration();
    item.tween = std::move(owned);
    // The position without the delay is kept: after insert(2, a) with a delay of 0.5, a starts at
    // 2.5 but a joined tween is placed from 2.
    lastStart_ = at;
    place(std::move(item));
    return *this;
}

Sequence& Sequence::append(Tween& tween) { return insert(length_, tween); }

Sequence& Sequence::join(Tween& tween) { return insert(lastStart_, tween); }

Sequence& Sequence::prepend(Tween& tween) {
    auto owned = adopt(tween, "prepend()");
    if (!owned) return *this;
    Item item;
    item.length = tween.delay_ + tween.totalDuration();
    // Shifting comes before placing, or the new tween would move too. With a delay of 1 and a
    // duration of 2, the others move by 3 and this one starts at 1.
    shift(item.length);
    item.start = tween.delay_;
    item.length -= tween.delay_;
    tween.delay_ = tween.delayLeft_ = 0;
    item.tween = std::move(owned);
    lastStart_ = 0;
    place(std::move(item), true);
    return *this;
}

Sequence& Sequence::appendInterval(double seconds) {
    // Only the end moves; lastStart_ stays, so join() ignores the gap.
    if (canBuild("appendInterval()") && seconds > 0) length_ += seconds;
    return *this;
}

Sequence& Sequence::prependInterval(double seconds) {
    if (canBuild("prependInterval()") && seconds > 0) shift(seconds);
    return *this;
}

Sequence& Sequence::insertCallback(double at, Callback fn) {
    if (!canBuild("insertCallback()")) return *this;
    Item item;
    item.start = std::max(0.0, at);
    item.callback = std::move(fn);
    place(std::move(item));
    return *this;
}

Sequence& Sequence::appendCallback(Callback fn) { return insertCallback(length_, std::move(fn)); }

Sequence& Sequence::prependCallback(Callback fn) {
    if (!canBuild("prependCallback()")) return *this;
    Item item;
    item.callback = std::move(fn);
    place(std::move(item), true);
    return *this;
}

bool Sequence::targets(const Node& node) const {
    if (Tween::targets(node)) return true;
    for (auto& item : items_)
        if (item.tween && item.tween->targets(node)) return true;
    return false;
}

// ---------------------------------------------------------------- playing

void Sequence::render(int cycle, double t, bool forward, bool events) {
    const double length = length_;
    const bool mirrored = loopType() == LoopType::Yoyo && (cycle & 1);
    // On a mirrored loop the position is flipped: with a length of 4, t = 1 going forward stands
    // at 3 and moves back.
    double local = mirrored ? length - t : t;
    bool dir = mirrored ? !forward : forward;
    // The ease bends the time of the whole timeline. Curves that overshoot are clamped, since
    // there is nothing to play outside it.
    if (ease() != Ease::Linear && length > 0)
        local = length * std::clamp(static_cast<double>(engine::ease(ease(), static_cast<float>(local / length))), 0.0, 1.0);
    // The real movement decides the direction, because an eased timeline can run back for a while.
    // Without movement dir is kept, so items at the current position are still visited.
    if (local > playhead_) dir = true;
    else if (local < playhead_) dir = false;
    moveChildren(local, dir, events);
}

// Moves the playhead to `to` in steps that end at every start and end of a child on the way, so
// children always see each other in time order.
void Sequence::moveChildren(double to, bool forward, bool events) {
    // With children at 0 to 1 and 1 to 2, a move from 0.9 to 1.2 stops at 1 first, where the first
    // child ends before the second reads its start value. Going back, the items are visited in
    // reverse for the same reason.
    double cursor = playhead_;
    for (;;) {
        double next = to;
        for (const auto& item : items_) {
            for (double x : {item.start, item.start + item.length}) {
                if (forward ? (x > cursor + kEps && x < next - kEps) : (x < cursor - kEps && x > next + kEps)) next = x;
            }
        }
        if (forward) {
            for (auto& item : items_) {
                visitForward(item, next, events);
                // A callback may have killed the sequence, so nothing more is played.
                if (killed_) return;
            }
        } else {
            for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
                visitBackward(*it, next, events);
                if (killed_) return;
            }
        }
        playhead_ = next;
        cursor = next;
        if (next == to) return;
    }
}

void Sequence::visitForward(Item& item, double at, bool events) {
    if (item.callback) {
        if (!item.passed && item.start <= at + kEps) {
            item.passed = true;
            if (events) fire(item.callback, "sequence callback");
        }
        return;
    }
    Tween& child = *item.tween;
    if (child.killed_ || child.atEnd_ || at < item.start - kEps) return;
    const double target = std::clamp(at - item.start, 0.0, item.length);
    double delta = target - child.elapsed();
    const bool toEnd = target >= item.length - kEps;
    // A child that has not started is let through even with no time to play, so that it captures
    // its start value. One at its end is let through so that zero-length tweens and rounding
    // leftovers still finish.
    if (child.started_ && delta <= 0 && !toEnd) return;
    // Nested tweens do not pass through settle(), so their onComplete is fired here.
    if (child.advance(delta, true, events) && events && !child.killed_) child.fire(child.onComplete_, "onComplete");
}

void Sequence::visitBackward(Item& item, double at, bool events) {
    if (item.callback) {
        if (item.passed && item.start >= at - kEps) {
            item.passed = false;
            if (events) fire(item.callback, "sequence callback");
        }
        return;
    }
    Tween& child = *item.tween;
    if (child.killed_ || !child.started_) return;
    const double pos = child.elapsed();
    // A zero-length child has position 0 even when finished; atEnd_ tells it apart from one that
    // is already rewound.
    if (pos <= 0 && !child.atEnd_) return;
    const double target = std::clamp(at - item.start, 0.0, item.length);
    double delta = pos - target;
    const bool toStart = at - item.start <= kEps;
    if (delta <= 0 && !toStart) return;
    child.advance(delta, false, events);
}

}  // namespace engine
