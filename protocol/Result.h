#pragma once
// What the wire codec hands back: a value, or the reason there is none. Bad input from the
// network is an everyday event, so it is a value the caller must look at, never an exception.

#include <cassert>
#include <optional>
#include <string_view>
#include <utility>

namespace protocol {

enum class WireError {
    None,
    BadKey,         // key is not 16, 24 or 32 bytes
    BadIv,          // IV is not 16 bytes
    Empty,          // nothing to decode
    TooLarge,       // above the codec's size limit
    BadBase64,      // not canonical standard Base64 (alphabet, padding, stray bits, whitespace)
    BadLength,      // the cipher text is not a whole number of blocks
    BadPadding,     // wrong key or IV, or damaged cipher text
    BadEscape,      // a "%" not followed by two hex digits
    BadQuery,       // the deciphered query lacks key, app_ver or app_id
    CipherFailure,  // the cipher library refused (out of memory and the like)
};

constexpr std::string_view describe(WireError e) {
    switch (e) {
    case WireError::None: return "no error";
    case WireError::BadKey: return "cipher key must be 16, 24 or 32 bytes";
    case WireError::BadIv: return "IV must be 16 bytes";
    case WireError::Empty: return "empty body";
    case WireError::TooLarge: return "body too large";
    case WireError::BadBase64: return "not valid Base64";
    case WireError::BadLength: return "cipher text is not a whole number of blocks";
    case WireError::BadPadding: return "bad padding: wrong key or damaged cipher text";
    case WireError::BadEscape: return "bad URL escape";
    case WireError::BadQuery: return "query lacks key, app_ver or app_id";
    case WireError::CipherFailure: return "cipher failure";
    }
    return "unknown error";
}

template <class T>
class [[nodiscard]] Result {
public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(WireError error) {
        assert(error != WireError::None);
        return Result(error);
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    WireError error() const { return error_; }
    std::string_view message() const { return describe(error_); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    std::optional<T> take() && { return std::move(value_); }

private:
    explicit Result(T value) : value_(std::move(value)) {}
    explicit Result(WireError error) : error_(error) {}

    std::optional<T> value_;
    WireError error_ = WireError::None;
};

}  // namespace protocol
