#pragma once
// Event<Args...>: a list of runtime listeners that a widget or service invokes.
//
//   auto h = button.onClick.add([] { ... });
//   button.onClick.remove(h);
//
// Listeners are runtime only: copying an Event (which is what cloning a component does) gives
// an empty list, so a prefab instance never calls back into the listeners of its template.
// Adding or removing listeners from inside a listener is safe: a listener removed during an
// invocation is not called later in it; one added during an invocation is called from the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Identifies one added listener; the default value identifies none.
struct ListenerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ListenerHandle&) const = default;
};

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) {
        clear();
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    ListenerHandle add(Listener fn) {
        if (!fn) return {};
        auto slot = std::make_shared<Slot>(Slot{++lastId_, std::move(fn), false});
        slots_.push_back(slot);
        return {slot->id};
    }

    // True when the handle named a listener that was still there.
    bool remove(ListenerHandle handle) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it)
            if ((*it)->id == handle.id) {
                (*it)->removed = true;
                slots_.erase(it);
                return true;
            }
        return false;
    }

    void clear() {
        for (auto& s : slots_) s->removed = true;
        slots_.clear();
    }

    std::size_t listenerCount() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }

    void invoke(Args... args) const {
        if (slots_.empty()) return;
        // A snapshot keeps the walk valid whatever the listeners do to the list.
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (!s->removed) s->fn(args...);
    }
    void operator()(Args... args) const { invoke(std::forward<Args>(args)...); }

private:
    struct Slot {
        uint64_t id;
        Listener fn;
        bool removed;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    uint64_t lastId_ = 0;
};

}  // namespace engine
