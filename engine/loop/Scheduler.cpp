/*
 * Keeps two lists, delayed callbacks and suspended coroutines, and advances both from run(), which
 * takes the engine time and frame number. Each entry holds a reference to its owner node and a
 * flag shared with the returned WaitHandle; run() drops an entry once either tests false. Entries
 * are stamped with the frame after the last one run, so what is queued during a pass waits for a
 * later frame. Within a pass, callbacks go before routines.
 */
#include "engine/loop/Scheduler.h"

#include <exception>

#include "engine/core/Log.h"

namespace engine {

WaitHandle Scheduler::after(const Node& owner, double now, double seconds, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    // With now = 10 and frame_ = 600, a delay of 1.5 gives due 11.5; a delay of 0 or less gives
    // due 10 but still waits for frame 601.
    waits_.push_back({NodeRef(&owner), now + (seconds > 0 ? seconds : 0), frame_ + 1, std::move(fn), alive});
    return WaitHandle(alive);
}

WaitHandle Scheduler::nextFrame(const Node& owner, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    waits_.push_back({NodeRef(&owner), 0, frame_ + 1, std::move(fn), alive});
    return WaitHandle(alive);
}

WaitHandle Scheduler::start(const Node& owner, Routine routine) {
    auto alive = std::make_shared<bool>(true);
    Routine::Handle h = routine.release();
    if (!h) return {};
    // The first step runs at once, as starting a routine in the engine does.
    h.resume();
    if (h.done()) {
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& e) {
                Log::error("Routine", e.what());
            } catch (...) {
                Log::error("Routine", "unknown exception");
            }
        }
        // final_suspend keeps a finished coroutine's frame allocated, and the error lives in its
        // promise, so it is logged before this frees both.
        h.destroy();
        *alive = false;
        return WaitHandle(alive);
    }
    tasks_.push_back({NodeRef(&owner), h, frame_ + 1, alive});
    return WaitHandle(alive);
}

void Scheduler::run(double now, uint64_t frame) {
    frame_ = frame;
    // Waits: take the due ones out first, so actions may add new waits freely.
    std::vector<Wait> due;
    for (auto it = waits_.begin(); it != waits_.end();) {
        bool dead = !*it->alive || !it->owner;
        if (dead) {
            // The 1e-9 tolerance keeps rounding in summed frame times from delaying a wait by a
            // frame.
            it = waits_.erase(it);
        } else if (frame >= it->notBeforeFrame && now + 1e-9 >= it->due) {
            due.push_back(std::move(*it));
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& w : due) {
        // Checked again because an earlier callback in this batch may have cancelled this wait or
        // destroyed its owner.
        if (!*w.alive || !w.owner) continue;
        *w.alive = false;
        try {
            w.fn();
        } catch (const std::exception& e) {
            Log::error("Wait", e.what());
        } catch (...) {
            Log::error("Wait", "unknown exception");
        }
    }

    // Routines: resume those whose wait is over. Index loop: resuming may start new routines.
    std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count && i < tasks_.size(); ++i) {
        Task& t = tasks_[i];
        if (!t.handle) continue;
        if (!*t.alive || !t.owner) {
            t.handle.destroy();
            t.handle = {};
            continue;
        }
        if (frame < t.notBeforeFrame) continue;
        auto& p = t.handle.promise();
        // Order matters: WaitNextFrame leaves an old resumeAt behind, so waitFrame is tested
        // first. An empty WaitUntil condition falls through to resumeAt 0 and is ready at once.
        bool ready = p.waitFrame || (p.until ? p.until() : now + 1e-9 >= p.resumeAt);
        if (!ready) continue;
        Routine::Handle h = t.handle;
        uint64_t nextFrameIndex = frame + 1;
        h.resume();
        // tasks_ may have grown (and moved) during resume.
        Task& after = tasks_[i];
        after.notBeforeFrame = nextFrameIndex;
        if (h.done()) {
            if (h.promise().error) {
                try {
                    std::rethrow_exception(h.promise().error);
                } catch (const std::exception& e) {
                    Log::error("Routine", e.what());
                } catch (...) {
                    Log::error("Routine", "unknown exception");
                }
            }
            h.destroy();
            after.handle = {};
            *after.alive = false;
        }
    }
    // Finished entries are erased only after the loop, so index i stays valid across resumes.
    std::erase_if(tasks_, [](const Task& t) { return !t.handle; });
}

void Scheduler::clear() {
    for (auto& t : tasks_)
        if (t.handle) t.handle.destroy();
    tasks_.clear();
    waits_.clear();
}

// Cancelled or ownerless entries can stay listed until the next run(), so they are filtered out
// here.
std::size_t Scheduler::pendingCount() const {
    std::size_t n = 0;
    for (auto& w : waits_) n += (*w.alive && w.owner) ? 1 : 0;
    for (auto& t : tasks_) n += (t.handle && *t.alive && t.owner) ? 1 : 0;
    return n;
}

Scheduler::~Scheduler() { clear(); }

}  // namespace engine
