#pragma once
// Routine: a multi-step procedure written as a C++20 coroutine ("wait 1.5 s, then ...").
//
//   engine::Routine pulse(engine::Engine& e, engine::Node& n) {
//       co_await e.wait(1.5);
//       n.setActive(false);
//       co_await e.nextFrame();
//       ...
//   }
//   engine.startRoutine(node, pulse(engine, node));
//
// The engine owns a started routine and resumes it from the frame loop on the main thread. When
// its owner node is destroyed the coroutine frame is destroyed with it (its locals run their
// destructors; the code after the pending co_await never runs).

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type {
        double resumeAt = 0;                   // engine time at which to resume
        bool waitFrame = false;                 // resume on the next frame whatever the time
        std::function<bool()> until;            // resume once this holds
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// co_await targets made by Engine::wait / nextFrame / waitUntil.
struct WaitSeconds {
    double resumeAt;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().resumeAt = resumeAt;
        h.promise().waitFrame = false;
        h.promise().until = nullptr;
    }
    void await_resume() const noexcept {}
};

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitFrame = true;
        h.promise().until = nullptr;
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().waitFrame = false;
        h.promise().resumeAt = 0;
        h.promise().until = std::move(condition);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
