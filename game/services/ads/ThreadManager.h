#pragma once
// Carries actions from other threads (the ad SDK's) to the main thread.
//
// runOnMainThread may be called from any thread: on the main thread (the one that made the
// ThreadManager) it runs the action at once, elsewhere it queues it. Every frame at most one
// queued action runs, so two actions queued together reach the main thread on two successive
// frames. Without a live ThreadManager an action from another thread is dropped and logged; make
// it on the main thread first (AdManager does when it wakes).

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "game/framework/util/SingletonObject.h"

class ThreadManager : public SingletonObject<ThreadManager> {
public:
    using Action = std::function<void()>;

    static void runOnMainThread(Action action);

    std::thread::id mainThreadId() const { return mainThread_; }
    std::size_t queued() const;

    ~ThreadManager() override;

protected:
    void Spawn() override;
    void update(double dt) override;
    void onDestroy() override;

private:
    friend class SingletonObject<ThreadManager>;
    ThreadManager() = default;
    void detach();

    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::deque<Action> queue_;
};
