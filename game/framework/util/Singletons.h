#pragma once
// Central reset for every single instance of the game, so a test fixture can start each test
// from nothing (call Singletons::resetAll() in SetUp and TearDown). Each singleton base
// registers its reset the first time it creates an instance; resets run newest first, the
// reverse of creation, so a later singleton that refers to an earlier one lets go first.

#include <algorithm>
#include <mutex>
#include <vector>

class Singletons {
public:
    using ResetFn = void (*)();

    // Registering the same function twice keeps one entry.
    static void registerReset(ResetFn fn) {
        std::lock_guard lock(mutex());
        auto& list = resets();
        if (std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
    }

    static void resetAll() {
        std::vector<ResetFn> copy;
        {
            std::lock_guard lock(mutex());
            copy = resets();
        }
        // Outside the lock: a reset may destroy objects whose teardown registers nothing new,
        // but must not deadlock if it does.
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<ResetFn>& resets() {
        static std::vector<ResetFn> list;
        return list;
    }
};
