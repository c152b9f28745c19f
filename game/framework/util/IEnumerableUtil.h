#pragma once
// Lists as one line of text for logs: prefix + items joined by separator + suffix.
// Items may be texts, numbers, or objects with a name (nodes, components' nodes, pointers to
// either; a null pointer reads "null").
//
//   IEnumerableUtil::ListToString(std::vector<int>{1, 2, 3}, "[", "]")  -> "[1,2,3]"

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class IEnumerableUtil {
public:
    template <class Range>
    static std::string ListToString(const Range& list, std::string_view prefix = "", std::string_view suffix = "",
                                    std::string_view separator = ",") {
        std::string out(prefix);
        bool first = true;
        for (const auto& item : list) {
            if (!first) out += separator;
            first = false;
            out += ItemText(item);
        }
        out += suffix;
        return out;
    }

    template <class T>
    static std::string ItemText(const T& item) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(item));
        } else if constexpr (std::is_same_v<T, bool>) {
            return item ? "true" : "false";
        } else if constexpr (std::is_same_v<T, char>) {
            return std::string(1, item);
        } else if constexpr (std::is_arithmetic_v<T>) {
            return std::to_string(item);
        } else if constexpr (std::is_pointer_v<T>) {
            return item ? ItemText(*item) : std::string("null");
        } else if constexpr (requires { item.get(); *item; }) {  // smart pointers
            return item ? ItemText(*item) : std::string("null");
        } else if constexpr (std::is_base_of_v<engine::Component, T>) {
            return item.node().name();
        } else if constexpr (requires { std::string(item.name()); }) {
            return std::string(item.name());
        } else {
            static_assert(!sizeof(T*), "ListToString: items must be texts, numbers or objects with a name()");
        }
    }
};
