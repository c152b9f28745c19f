/*
 * Hands actions from other threads to the main thread through a queue that update() drains.
 * Spawn() publishes the instance and detach() withdraws it, both under a lock separate from the
 * queue's. Posting takes the instance lock first, then the queue lock.
 */
#include "game/services/ads/ThreadManager.h"

#include "engine/core/Log.h"

namespace {

// The live instance, reachable from any thread without walking the scene.
std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}
ThreadManager*& live() {
    static ThreadManager* instance = nullptr;
    return instance;
}

}  // namespace

void ThreadManager::Spawn() {
    std::lock_guard lock(liveMutex());
    mainThread_ = std::this_thread::get_id();
    live() = this;
}

ThreadManager::~ThreadManager() { detach(); }

void ThreadManager::onDestroy() { detach(); }

void ThreadManager::detach() {
    std::lock_guard lock(liveMutex());
    // Clears only its own registration, so a second call, from the destructor after onDestroy(),
    // changes nothing.
    if (live() == this) live() = nullptr;
}

std::size_t ThreadManager::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void ThreadManager::runOnMainThread(Action action) {
    if (!action) return;
    {
        std::lock_guard lock(liveMutex());
        ThreadManager* tm = live();
        if (!tm) {
            engine::Log::warn("ThreadManager", "no ThreadManager to carry an action to the main thread; dropped");
            return;
        }
        // The instance lock stays held through the push, so a destructor on another thread waits
        // in detach() and the queue cannot vanish midway.
        if (std::this_thread::get_id() != tm->mainThread_) {
            std::lock_guard q(tm->mutex_);
            tm->queue_.push_back(std::move(action));
            return;
        }
    }
    // On the main thread: run now, outside the locks (the action may post more).
    action();
}

void ThreadManager::update(double) {
    Action action;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        action = std::move(queue_.front());
        // Removed first and run with the lock released, so the action may call queued() and other
        // threads can keep posting.
        queue_.pop_front();
    }
    action();
}
