#pragma once
// ParamList: the argument list a named message carries. An ordered list of dynamically typed
// values (boxed ints, strings, data records). Receivers read it through checked accessors:
//   find<T>(i)  the value when slot i holds exactly a T, else null (silent)
//   get<T>(i)   a copy of the value, or the fallback with a warning line when slot i is missing
//               or holds another type — a bad payload never crashes a receiver
// Text is always stored as std::string, whether it was given as a literal, a view or a string.

#include <any>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class ParamList {
public:
    ParamList() = default;

    // Implicit, so a payload can be written in place: SendMsg(this, name, {shopId, shopName}).
    template <class... Ts>
        requires(sizeof...(Ts) > 0 && !(sizeof...(Ts) == 1 && (std::is_same_v<std::remove_cvref_t<Ts>, ParamList> && ...)))
    ParamList(Ts&&... values) {  // NOLINT(google-explicit-constructor)
        values_.reserve(sizeof...(Ts));
        (add(std::forward<Ts>(values)), ...);
    }

    template <class T>
    ParamList& add(T&& value) {
        using V = std::remove_cvref_t<T>;
        if constexpr (!std::is_same_v<V, std::string> && std::is_convertible_v<T, std::string_view>)
            values_.emplace_back(std::string(std::string_view(value)));
        else
            values_.emplace_back(std::in_place_type<V>, std::forward<T>(value));
        return *this;
    }

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    template <class T>
    bool is(std::size_t index) const {
        return find<T>(index) != nullptr;
    }

    template <class T>
    const T* find(std::size_t index) const {
        return index < values_.size() ? std::any_cast<T>(&values_[index]) : nullptr;
    }

    template <class T>
    T get(std::size_t index, T fallback = T{}) const {
        if (const T* value = find<T>(index)) return *value;
        logMiss(index, typeid(T));
        return fallback;
    }

    // Readable type of slot i for logs ("int", "std::string", "none" past the end).
    std::string typeNameAt(std::size_t index) const;

private:
    void logMiss(std::size_t index, const std::type_info& wanted) const;

    std::vector<std::any> values_;
};
