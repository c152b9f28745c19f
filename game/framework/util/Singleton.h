#pragma once
// Single instance of a plain object, made with T's default constructor on first use. No lock:
// for objects only the main thread touches (use BaseClass<T> when other threads may be first).
//
//   class Settings : public Singleton<Settings> { ... };
//   Settings::Instance().foo();

#include <cassert>
#include <memory>

#include "game/framework/util/Singletons.h"

template <class T>
class Singleton {
public:
    static T& Instance() {
        if (!instance) {
            assert(!creating && "T's constructor asked for its own Instance()");
            creating = true;
            instance.reset(new T());
            creating = false;
            Singletons::registerReset(&ResetInstance);
        }
        return *instance;
    }

    // Drops the instance; the next Instance() makes a fresh one. For tests (Singletons::resetAll).
    static void ResetInstance() { instance.reset(); }

protected:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static inline std::unique_ptr<T> instance;

private:
    static inline bool creating = false;
};
