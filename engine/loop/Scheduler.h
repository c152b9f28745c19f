#pragma once
// Timed waits and routines, owned by nodes. An owner's destruction drops its waits unrun.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/Routine.h"
#include "engine/scene/Node.h"

namespace engine {

// Handle to a pending wait or routine; cancel() drops it. Copies refer to the same wait.
class WaitHandle {
public:
    WaitHandle() = default;
    explicit WaitHandle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    void cancel() {
        if (alive_) *alive_ = false;
    }
    bool pending() const { return alive_ && *alive_; }

private:
    std::shared_ptr<bool> alive_;
};

class Scheduler {
public:
    // Runs fn at the first frame whose time is >= now + seconds (0 or less: the next frame).
    WaitHandle after(const Node& owner, double now, double seconds, std::function<void()> fn);
    WaitHandle nextFrame(const Node& owner, std::function<void()> fn);
    WaitHandle start(const Node& owner, Routine routine);

    // Runs everything due at time now. Waits added while running wait for the next frame.
    void run(double now, uint64_t frame);
    // The engine's current frame; waits asked for during it run from the next frame on.
    void setFrame(uint64_t frame) { frame_ = frame; }
    void clear();
    std::size_t pendingCount() const;

    ~Scheduler();

private:
    struct Wait {
        NodeRef owner;
        double due;
        uint64_t notBeforeFrame;
        std::function<void()> fn;
        std::shared_ptr<bool> alive;
    };
    struct Task {
        NodeRef owner;
        Routine::Handle handle;
        uint64_t notBeforeFrame;
        std::shared_ptr<bool> alive;
    };
    std::vector<Wait> waits_;
    std::vector<Task> tasks_;
    uint64_t frame_ = 0;
};

}  // namespace engine
