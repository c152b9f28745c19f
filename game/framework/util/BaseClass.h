#pragma once
// Single instance of a plain object that any thread may ask for first. Double-checked: a
// lock-free read when it exists; otherwise take syslock, look again, create, publish.
//
//   class EventMgrHelper : public BaseClass<EventMgrHelper> { ... };
//   EventMgrHelper::Ins().foo();

#include <atomic>
#include <cassert>
#include <mutex>

#include "game/framework/util/Singletons.h"

template <class T>
class BaseClass {
public:
    static T& Ins() {
        T* p = _instance.load(std::memory_order_acquire);
        if (!p) {
            std::lock_guard lock(syslock);
            p = _instance.load(std::memory_order_relaxed);
            if (!p) {
                assert(!creating && "T's constructor asked for its own Ins()");
                creating = true;
                p = new T();
                creating = false;
                _instance.store(p, std::memory_order_release);
                Singletons::registerReset(&ResetInstance);
            }
        }
        return *p;
    }

    // Deletes the instance; the next Ins() makes a fresh one. For tests only: no other thread may
    // hold or be asking for the instance while it runs.
    static void ResetInstance() {
        std::lock_guard lock(syslock);
        delete _instance.exchange(nullptr, std::memory_order_acq_rel);
    }

protected:
    BaseClass() = default;
    ~BaseClass() = default;
    BaseClass(const BaseClass&) = delete;
    BaseClass& operator=(const BaseClass&) = delete;

    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex syslock;

private:
    static inline thread_local bool creating = false;
};
