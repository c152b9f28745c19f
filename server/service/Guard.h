#pragma once
// Store failures stop at the service boundary: they become Code::Unavailable with a text that
// names the operation, and one log line with the store's message (which never holds values).

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Log.h"
#include "server/service/Status.h"
#include "server/store/Db.h"

namespace server::service {

namespace detail {
template <class R>
R failWith(Status s) {
    if constexpr (std::is_same_v<R, Status>) return s;
    else return R::failure(std::move(s));
}
}  // namespace detail

template <class F>
auto guarded(std::string_view what, F&& f) -> decltype(f()) {
    using R = decltype(f());
    try {
        return f();
    } catch (const store::StoreError& e) {
        engine::Log::error("server", std::string(what) + ": " + e.what());
        return detail::failWith<R>(Status::error(Code::Unavailable, std::string(what) + ": storage unavailable, try again"));
    } catch (const std::exception& e) {
        engine::Log::error("server", std::string(what) + ": " + e.what());
        return detail::failWith<R>(Status::error(Code::Unavailable, std::string(what) + ": internal error"));
    }
}

// Text members the store keeps: bounded, and without NUL (identifiers and names are text in
// every backend; only values are raw bytes).
inline Status checkText(std::string_view member, std::string_view value, std::size_t maxBytes, bool allowEmpty) {
    if (!allowEmpty && value.empty()) return Status::error(Code::BadRequest, std::string(member) + " is empty");
    if (value.size() > maxBytes)
        return Status::error(Code::BadRequest,
                             std::string(member) + " is longer than " + std::to_string(maxBytes) + " bytes");
    if (value.find('\0') != std::string_view::npos)
        return Status::error(Code::BadRequest, std::string(member) + " contains a NUL character");
    return Status::success();
}

}  // namespace server::service
