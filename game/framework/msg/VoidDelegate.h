#pragma once
// VoidDelegate::WithParams: a bus callback that knows who it belongs to, so a registration can
// be recognised as a duplicate ("same target object, same method"):
//   {this, &Scene_Main::OnFlyMoney}   equal to every delegate of that object and method
//   {this, [this](auto& p) {...}}     equal per (target, lambda expression): registering the same
//                                     expression twice for one target counts as a duplicate, even
//                                     if its captures differ (a std::function here is never equal)
//   &FreeFunction                     equal per function
//   [](auto& p) {...}                 equal only to copies of itself
// Copying is cheap (no allocation for member and free functions); a copy equals its original.

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "game/framework/msg/ParamList.h"

namespace VoidDelegate {

namespace detail {
template <class C>
inline constexpr bool isStdFunction = false;
template <class R, class... A>
inline constexpr bool isStdFunction<std::function<R(A...)>> = true;
}  // namespace detail

class WithParams {
public:
    using Function = void (*)(const ParamList&);

    WithParams() noexcept = default;
    WithParams(std::nullptr_t) noexcept {}  // NOLINT: a null callback, as the bus's checks expect

    template <class T, class U>
        requires std::is_base_of_v<U, T>
    WithParams(T* target, void (U::*method)(const ParamList&)) : target_(target), kind_(&typeid(U)) {
        if (!target || !method) {
            *this = WithParams();
            return;
        }
        storeMethod(method);
        invoke_ = [](const WithParams& self, const ParamList& params) {
            void (U::*m)(const ParamList&);
            std::memcpy(&m, self.method_.data(), sizeof m);
            (static_cast<T*>(const_cast<void*>(self.target_))->*m)(params);
        };
    }

    template <class T, class U>
        requires std::is_base_of_v<U, T>
    WithParams(T* target, void (U::*method)(const ParamList&) const) : target_(target), kind_(&typeid(U)) {
        if (!target || !method) {
            *this = WithParams();
            return;
        }
        storeMethod(method);
        invoke_ = [](const WithParams& self, const ParamList& params) {
            void (U::*m)(const ParamList&) const;
            std::memcpy(&m, self.method_.data(), sizeof m);
            (static_cast<const T*>(self.target_)->*m)(params);
        };
    }

    WithParams(Function fn) : kind_(&typeid(Function)) {  // NOLINT: implicit like any callable
        if (!fn) {
            kind_ = nullptr;
            return;
        }
        storeMethod(fn);
        invoke_ = [](const WithParams& self, const ParamList& params) {
            Function f;
            std::memcpy(&f, self.method_.data(), sizeof f);
            f(params);
        };
    }

    template <class T, class F>
        requires(std::invocable<std::decay_t<F>&, const ParamList&> && !std::is_member_function_pointer_v<std::decay_t<F>>)
    WithParams(T* target, F&& fn) : target_(target), kind_(&typeid(std::decay_t<F>)) {
        using C = std::decay_t<F>;
        // A function pointer is told apart by its value; a type-erased wrapper says nothing about
        // what it wraps, so it is unique like an unbound callable.
        if constexpr (std::is_pointer_v<C>) storeMethod(fn);
        if constexpr (detail::isStdFunction<C>) token_ = nextToken();
        storeCallable(std::forward<F>(fn));
    }

    template <class F>
        requires(std::invocable<std::decay_t<F>&, const ParamList&> &&
                 !std::is_same_v<std::decay_t<F>, WithParams> && !std::is_convertible_v<F, Function>)
    WithParams(F&& fn) : kind_(&typeid(std::decay_t<F>)), token_(nextToken()) {  // NOLINT: implicit on purpose
        storeCallable(std::forward<F>(fn));
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    void operator()(const ParamList& params) const {
        if (invoke_) invoke_(*this, params);
    }

    bool operator==(const WithParams& o) const {
        if (!invoke_ || !o.invoke_) return !invoke_ && !o.invoke_;
        return target_ == o.target_ && *kind_ == *o.kind_ && method_ == o.method_ && token_ == o.token_;
    }

    const void* Target() const { return target_; }

private:
    using Invoke = void (*)(const WithParams&, const ParamList&);

    template <class M>
    void storeMethod(M m) {
        static_assert(sizeof(M) <= sizeof(method_) && std::is_trivially_copyable_v<M>);
        std::memcpy(method_.data(), &m, sizeof m);
    }

    template <class F>
    void storeCallable(F&& fn) {
        using C = std::decay_t<F>;
        callable_ = std::make_shared<C>(std::forward<F>(fn));
        invoke_ = [](const WithParams& self, const ParamList& params) { (*static_cast<C*>(self.callable_.get()))(params); };
    }

    static std::uint64_t nextToken() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    const void* target_ = nullptr;
    const std::type_info* kind_ = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method_{};
    std::uint64_t token_ = 0;
    Invoke invoke_ = nullptr;
    std::shared_ptr<void> callable_;
};

}  // namespace VoidDelegate
