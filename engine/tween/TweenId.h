#pragma once
// Id a game gives a tween so it can kill or complete it later without keeping a handle.
// Either an int or a string; an int id never equals a string id ("7" != 7).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class TweenId {
public:
    TweenId() = default;
    TweenId(int id) : value_(static_cast<int64_t>(id)) {}              // NOLINT: implicit on purpose
    TweenId(int64_t id) : value_(id) {}                                 // NOLINT
    TweenId(std::string id) : value_(std::move(id)) {}                  // NOLINT
    TweenId(const char* id) : value_(std::string(id ? id : "")) {}      // NOLINT
    TweenId(std::string_view id) : value_(std::string(id)) {}           // NOLINT

    bool empty() const { return std::holds_alternative<std::monostate>(value_); }
    bool operator==(const TweenId&) const = default;
    // For log lines: 7 or "name".
    std::string str() const {
        if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
        if (auto* s = std::get_if<std::string>(&value_)) return "\"" + *s + "\"";
        return "(none)";
    }

private:
    std::variant<std::monostate, int64_t, std::string> value_;
};

}  // namespace engine
