/*
 * Walks a JSON value and the record made from it side by side and stops at the first difference,
 * whose path goes into the answer. The given value leads the walk, so a member that only the
 * record has is not reported. An empty answer means that nothing given was lost, apart from nulls
 * and, where allowed, unknown members.
 */
#include "server/service/RecordCheck.h"

#include <string_view>

namespace server::service {

namespace {

std::string_view kindOf(const nlohmann::json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "true or false";
    if (v.is_number()) return "a number";
    return "null";
}

// The path grows with each step down: member id of the third item of items reads items[2].id.
std::optional<std::string> diff(const nlohmann::json& given, const nlohmann::ordered_json& kept, const std::string& path,
                                bool unknownAllowed) {
    if (given.is_null()) return std::nullopt;  // a null member reads as its default
    auto wrong = [&] {
        return (path.empty() ? std::string("the value") : path) + " is " + std::string(kindOf(given)) +
               " where the record wants another kind";
    };
    if (given.is_object()) {
        if (!kept.is_object()) return wrong();
        for (auto it = given.begin(); it != given.end(); ++it) {
            std::string sub = path.empty() ? it.key() : path + "." + it.key();
            auto k = kept.find(it.key());
            if (k == kept.end()) {
                // Skips the unknown member with everything beneath it.
                if (unknownAllowed) continue;
                return "unknown member " + sub;
            }
            if (auto d = diff(it.value(), *k, sub, unknownAllowed)) return d;
        }
        return std::nullopt;
    }
    if (given.is_array()) {
        // Items are compared by position, so the lengths must agree first.
        if (!kept.is_array() || kept.size() != given.size()) return wrong();
        for (std::size_t i = 0; i < given.size(); ++i)
            if (auto d = diff(given[i], kept[i], path + "[" + std::to_string(i) + "]", unknownAllowed)) return d;
        return std::nullopt;
    }
    if (given.is_number()) {
        // Only the value counts, not how it is stored: 1 and 1.0 are equal, while 0.5 kept as 0 is
        // reported.
        if (!kept.is_number()) return wrong();
        // long double holds every int64, uint64 and double exactly (x86-64), so this is exact.
        if (given.get<long double>() != kept.get<long double>())
            return path + " does not fit the record (range or precision)";
        return std::nullopt;
    }
    if (given.is_boolean()) {
        if (!kept.is_boolean() || given.get<bool>() != kept.get<bool>()) return wrong();
        return std::nullopt;
    }
    if (given.is_string()) {
        if (!kept.is_string() || given.get_ref<const std::string&>() != kept.get_ref<const std::string&>())
            return wrong();
        return std::nullopt;
    }
    // Reached only by kinds that JSON text does not yield, such as nlohmann's binary or discarded
    // values.
    return wrong();
}

}  // namespace

std::optional<std::string> recordDifference(const nlohmann::json& given, const nlohmann::ordered_json& kept,
                                            bool unknownAllowed) {
    return diff(given, kept, "", unknownAllowed);
}

}  // namespace server::service
