/*
 * Turns node properties into getter and setter tweens, owns the tweens and steps them once per
 * update. New ones join tweens_ directly, or pending_ while a step is running, so the loop's list
 * never moves under it; sweep() then merges the two and frees what has ended. Bulk kills and
 * completes go through forEach(), which acts on a snapshot because callbacks may call back into
 * the manager.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace engine {

TweenManager& Engine::tweens() { return service<TweenManager>(); }

TweenManager::TweenManager(Engine& engine) : engine_(engine) {}

TweenManager::~TweenManager() = default;

double TweenManager::checkedDuration(double duration) const {
    // NaN fails the comparison and infinity the finite check, so both are played as 0, just like a
    // negative duration.
    if (duration >= 0 && std::isfinite(duration)) return duration;
    Log::warn("Tween", "bad duration " + std::to_string(duration) + ", playing it as 0");
    return 0;
}

Tween& TweenManager::keep(std::shared_ptr<Tween> tween) {
    // Taken before the move empties the pointer. It refers to the tween itself, so growth of the
    // vector does not affect it.
    Tween& ref = *tween;
    (updating_ ? pending_ : tweens_).push_back(std::move(tween));
    return ref;
}

// ---------------------------------------------------------------- node tweens

Tween& TweenManager::move(Node& node, Vec3 to, double duration) {
    Node* n = &node;
    // The lambdas hold a bare pointer, so the node is also passed as owner: that is what ends the
    // tween when the node goes.
    return make<Vec3>([n] { return n->position(); }, [n](const Vec3& v) { n->setPosition(v); }, to, duration, n);
}

Tween& TweenManager::moveX(Node& node, float x, double duration) {
    Node* n = &node;
    return make<float>([n] { return n->position().x; },
                       [n](const float& v) {
                           // Reads the position afresh on every set and replaces only x, so a
                           // moveY running alongside keeps its y.
                           Vec3 p = n->position();
                           p.x = v;
                           n->setPosition(p);
                       },
                       x, duration, n);
}

Tween& TweenManager::moveY(Node& node, float y, double duration) {
    Node* n = &node;
    return make<float>([n] { return n->position().y; },
                       [n](const float& v) {
                           Vec3 p = n->position();
                           p.y = v;
                           n->setPosition(p);
                       },
                       y, duration, n);
}

Tween& TweenManager::localMove(Node& node, Vec3 to, double duration) {
    Node* n = &node;
    return make<Vec3>([n] { return n->localPosition(); }, [n](const Vec3& v) { n->setLocalPosition(v); }, to,
                      duration, n);
}

Tween& TweenManager::localMoveX(Node& node, float x, double duration) {
    Node* n = &node;
    return make<float>([n] { return n->localPosition().x; },
                       [n](const float& v) {
                           Vec3 p = n->localPosition();
                           p.x = v;
                           n->setLocalPosition(p);
                       },
                       x, duration, n);
}

Tween& TweenManager::localMoveY(Node& node, float y, double duration) {
    Node* n = &node;
    return make<float>([n] { return n->localPosition().y; },
                       [n](const float& v) {
                           Vec3 p = n->localPosition();
                           p.y = v;
                           n->setLocalPosition(p);
                       },
                       y, duration, n);
}

Tween& TweenManager::scale(Node& node, float to, double duration) { return scale(node, Vec3{to, to, to}, duration); }

Tween& TweenManager::scale(Node& node, Vec3 to, double duration) {
    Node* n = &node;
    return make<Vec3>([n] { return n->localScale(); }, [n](const Vec3& v) { n->setLocalScale(v); }, to, duration, n);
}

Tween& TweenManager::localRotate(Node& node, Vec3 euler, double duration) {
    Node* n = &node;
    return make<Vec3>([n] { return n->localEulerAngles(); }, [n](const Vec3& v) { n->setLocalEulerAngles(v); },
                      euler, duration, n);
}

Sequence& TweenManager::sequence() { return static_cast<Sequence&>(keep(std::make_shared<Sequence>())); }

Sequence& TweenManager::sequence(const Node& owner) {
    return static_cast<Sequence&>(keep(std::make_shared<Sequence>(&owner)));
}

// ---------------------------------------------------------------- playing

void TweenManager::update(double dt) {
    // With NDEBUG the assert is gone, and the return alone keeps a nested call from stepping the
    // list again.
    assert(!updating_ && "TweenManager::update() re-entered: did a tween callback step the engine?");
    if (updating_) return;
    // Written as a negation so NaN becomes 0 too. The tweens are still stepped, which lets
    // zero-length ones finish.
    if (!(dt > 0)) dt = 0;
    updating_ = true;
    // Tweens made meanwhile go to pending_, so this list keeps its size and order.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Each tween needs its own copy, because step() subtracts what it used. If 0.04 of 0.1
        // seconds is needed, the remaining 0.06 is dropped here.
        double delta = dt;
        tweens_[i]->step(delta);
    }
    assert(tweens_.size() == count && "the tween list changed during update()");
    updating_ = false;
    sweep();
}

void TweenManager::sweep() {
    // A callback that kills through the manager during update() gets here by way of forEach().
    // Compacting now would shift the list under the running loop, so the sweep at the end of
    // update() does it.
    if (updating_) return;
    // Decide for every tween before any is freed: freeing a sequence changes its children.
    std::vector<std::shared_ptr<Tween>> dead;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        // Also true for a tween placed in a sequence: it plays through its sequence, so the
        // manager gives up its own reference.
        if (tweens_[i]->removable()) {
            dead.push_back(std::move(tweens_[i]));
        } else {
            // Survivors slide down in order: from A, B, C with B removable, C moves from slot 2 to
            // slot 1 and the list shrinks to 2.
            if (kept != i) tweens_[kept] = std::move(tweens_[i]);
            ++kept;
        }
    }
    tweens_.resize(kept);
    for (auto& t : pending_) (t->removable() ? dead : tweens_).push_back(std::move(t));
    pending_.clear();
    // `dead` goes last, with the lists already consistent: a callback's captures may do anything
    // when they are destroyed.
}

void TweenManager::shutdown() {
    // Tween callbacks may hold the last references to game objects; release them quietly.
    auto dropped = std::move(tweens_);
    // Both locals are freed on return, when the member lists are already empty, so a destructor
    // that reaches back here finds no tweens.
    auto droppedPending = std::move(pending_);
    tweens_.clear();
    pending_.clear();
}

// ---------------------------------------------------------------- manager-wide

template <class Pred, class Act>
int TweenManager::forEach(Pred&& pred, Act&& act) {
    // A snapshot: completing a tween runs callbacks, which may make or kill tweens.
    // Grown only on a match: most kills by node find nothing.
    std::vector<std::shared_ptr<Tween>> all;
    for (auto* list : {&tweens_, &pending_})
        for (auto& t : *list)
            if (!t->removable() && pred(*t)) all.push_back(t);
    int n = 0;
    for (auto& t : all) {
        // Skipped tweens are not counted: if three match and the first one's callback kills the
        // third, the result is 2.
        if (t->removable()) continue;  // an earlier one's callback ended it
        act(*t);
        ++n;
    }
    sweep();
    return n;
}

int TweenManager::killAll(bool complete) {
    return forEach([](const Tween&) { return true; }, [&](Tween& t) { t.kill(complete); });
}

int TweenManager::completeAll() {
    // Finished tweens kept with auto-kill off are left out, so they do not inflate the count;
    // killAll() does take them.
    return forEach([](const Tween& t) { return !t.isComplete(); }, [](Tween& t) { t.complete(); });
}

int TweenManager::kill(const Node& target, bool complete) {
    // A sequence matches through any one of its tweens, so a single child on this node ends the
    // whole sequence.
    return forEach([&](const Tween& t) { return t.targets(target); }, [&](Tween& t) { t.kill(complete); });
}

int TweenManager::complete(const Node& target) {
    return forEach([&](const Tween& t) { return !t.isComplete() && t.targets(target); },
                   [](Tween& t) { t.complete(); });
}

int TweenManager::kill(const TweenId& id, bool complete) {
    // Two unset ids compare equal, so without this exit an unset id would kill every tween that
    // was never given one.
    if (id.empty()) return 0;
    return forEach([&](const Tween& t) { return t.id() == id; }, [&](Tween& t) { t.kill(complete); });
}

int TweenManager::complete(const TweenId& id) {
    if (id.empty()) return 0;
    return forEach([&](const Tween& t) { return !t.isComplete() && t.id() == id; }, [](Tween& t) { t.complete(); });
}

// Paused, delayed and kept finished tweens count as well, since the test is isActive() and not
// isPlaying().
bool TweenManager::isTweening(const Node& target) const {
    for (auto* list : {&tweens_, &pending_})
        for (auto& t : *list)
            if (t->isActive() && !t->isNested() && t->targets(target)) return true;
    return false;
}

// A nested tween can stay listed until the next sweep. Skipping it makes a sequence of three
// tweens count as 1, not 4.
int TweenManager::activeCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &pending_})
        for (auto& t : *list) n += !t->isNested() && t->isActive() ? 1 : 0;
    return n;
}

int TweenManager::playingCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &pending_})
        for (auto& t : *list) n += !t->isNested() && t->isPlaying() ? 1 : 0;
    return n;
}

}  // namespace engine
