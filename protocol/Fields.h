#pragma once
// One field table per wire record, serving both directions. A record is a plain struct with
//
//     struct CommResponse {
//         static constexpr std::string_view kName = "CommResponse";
//         int effect = 0;
//         static constexpr auto wireFields() { return std::tuple{field("effect", &CommResponse::effect)}; }
//     };
//
// and is used through the free functions below: protocol::toJson(r), protocol::toText(r),
// protocol::fromJson<R>(json), protocol::parse<R>(text). Records stay aggregates, so
// LeaveCount{money, 2} and designated initialisers work.
//
// toJson writes the members in table order; fromJson / parse read them forgivingly (a missing or
// null member keeps its default, one of the wrong kind keeps it too and logs one warning naming
// record and member; unknown members are ignored).
//
// Member kinds: int, int64_t, bool, std::string, Decimal (a JSON number on output; a number or
// decimal text on input), another record, std::vector of any of these, and std::optional of any
// of these (written as null when empty). A kind outside that list fails to compile.
//
// payload(): a wrapper's `data` member. With std::optional<std::string> it takes any JSON value
// and keeps its text unparsed, for answers whose payload the caller reads later or never.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"
#include "protocol/JsonFields.h"

namespace protocol {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

template <class R, class M, bool Payload = false>
struct Field {
    const char* name;
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(const char* name, M R::*member) {
    return {name, member};
}

template <class R, class M>
constexpr Field<R, M, true> payload(const char* name, M R::*member) {
    return {name, member};
}

template <class T>
concept Record = requires {
    { T::kName } -> std::convertible_to<std::string_view>;
    T::wireFields();
};

template <Record R>
OrderedJson toJson(const R& record);
template <Record R>
void fromJson(const Json& obj, R& record);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class>
inline constexpr bool kUnsupported = false;

template <class T>
constexpr bool isScalar() {
    return std::is_same_v<T, int> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> ||
           std::is_same_v<T, std::string> || std::is_same_v<T, Decimal>;
}

template <class T>
OrderedJson write(const T& v) {
    if constexpr (Record<T>) {
        return toJson(v);
    } else if constexpr (IsOptional<T>::value) {
        return v ? write(*v) : OrderedJson(nullptr);
    } else if constexpr (IsVector<T>::value) {
        OrderedJson arr = OrderedJson::array();
        auto& items = arr.template get_ref<OrderedJson::array_t&>();
        items.reserve(v.size());
        for (const auto& e : v) items.push_back(write(e));
        return arr;
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return jsonfields::number(v);
    } else if constexpr (isScalar<T>()) {
        return OrderedJson(v);
    } else {
        static_assert(kUnsupported<T>, "no wire form for this member type");
    }
}

// Reads a present, non-null value. False (out untouched) when it is of the wrong kind; a
// record's own members are read forgivingly, so a record fails only when it is not an object.
template <class T>
bool read(const Json& v, T& out) {
    if constexpr (Record<T>) {
        if (!v.is_object()) return false;
        fromJson(v, out);
        return true;
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type inner{};
        if (!read(v, inner)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) return false;
        T items;
        items.reserve(v.size());
        for (const Json& e : v) {
            if (e.is_null()) return false;
            if (!read(e, items.emplace_back())) return false;
        }
        out = std::move(items);
        return true;
    } else if constexpr (isScalar<T>()) {
        return jsonfields::get(v, out);
    } else {
        static_assert(kUnsupported<T>, "no wire form for this member type");
    }
}

template <class R, class M, bool Payload>
void readField(const Json& obj, const Field<R, M, Payload>& f, R& record) {
    auto it = obj.find(f.name);
    if (it == obj.end() || it->is_null()) return;
    M& out = record.*(f.member);
    if constexpr (Payload && std::is_same_v<M, std::optional<std::string>>) {
        out = it->is_string() ? it->template get<std::string>() : it->dump();
    } else {
        // Into a copy first: a list with one bad entry keeps its default whole.
        M value = out;
        if (read(*it, value)) out = std::move(value);
        else jsonfields::warnWrongKind(R::kName, f.name, *it);
    }
}

template <Record R>
constexpr bool namesUnique() {
    return std::apply(
        [](const auto&... a) {
            if constexpr (sizeof...(a) == 0) {
                return true;
            } else {
                auto countOf = [&](std::string_view name) {
                    return (0 + ... + (std::string_view(a.name) == name ? 1 : 0));
                };
                return ((countOf(a.name) == 1) && ...);
            }
        },
        R::wireFields());
}

// Counts an aggregate's members by brace-initialising it from ever more convertible values: a
// member left out of the table would silently never reach the wire.
struct AnyMember {
    template <class T>
    operator T() const;  // unevaluated only
};
template <class T, std::size_t... I>
constexpr bool bracesWith(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyMember{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
    if constexpr (bracesWith<T>(std::make_index_sequence<N + 1>{})) return memberCount<T, N + 1>();
    else return N;
}
template <Record R>
constexpr bool tableCoversMembers() {
    if constexpr (std::is_aggregate_v<R>) {
        return memberCount<R>() == std::tuple_size_v<decltype(R::wireFields())>;
    } else {
        return true;
    }
}

// Every member of an object record is written, defaults included.
using Members = OrderedJson::object_t::Container;

}  // namespace detail

template <Record R>
OrderedJson toJson(const R& record) {
    static_assert(detail::namesUnique<R>(), "a record names one JSON member twice");
    static_assert(detail::tableCoversMembers<R>(), "a record member is missing from its field table");
    OrderedJson j = OrderedJson::object();
    // Appended straight to the ordered store: the table's names are distinct (checked above),
    // so the per-key search of operator[] would only cost time.
    auto& members = static_cast<detail::Members&>(j.get_ref<OrderedJson::object_t&>());
    std::apply(
        [&](const auto&... f) {
            members.reserve(sizeof...(f));
            (members.emplace_back(f.name, detail::write(record.*(f.member))), ...);
        },
        R::wireFields());
    return j;
}

template <Record R>
void fromJson(const Json& obj, R& record) {
    if (!obj.is_object()) return;
    std::apply([&](const auto&... f) { (detail::readField(obj, f, record), ...); }, R::wireFields());
}

template <Record R>
R fromJson(const Json& obj) {
    R record{};
    fromJson(obj, record);
    return record;
}

template <Record R>
std::string toText(const R& record) {
    return toJson(record).dump();
}

// Null (logged) when the text is not a JSON object.
template <Record R>
std::optional<R> parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, R::kName);
    if (!obj) return std::nullopt;
    return fromJson<R>(*obj);
}

// A response payload: a record parsed from the text, or with T = std::string the text itself,
// unparsed (for answers the caller takes as they come).
template <class T>
std::optional<T> parsePayload(std::string_view text) {
    if constexpr (std::is_same_v<T, std::string>) return std::string(text);
    else return parse<T>(text);
}

// The names of a record's members in table order (for tests and generated documents).
template <Record R>
std::vector<std::string_view> memberNames() {
    std::vector<std::string_view> names;
    std::apply([&](const auto&... f) { (names.emplace_back(f.name), ...); }, R::wireFields());
    return names;
}

}  // namespace protocol
