/*
 * Turns JSON text into typed values and reports what does not fit. parseObject() yields the
 * document; each scalar read() then goes through readMember(), which finds the member, lets the
 * matching get() convert it and logs through warnWrongKind() if that fails. The list reader and
 * object() go through the same lookup and the same warning. No state is kept between calls, and
 * outputs are written only after a conversion has succeeded.
 */
#include "protocol/JsonFields.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace jsonfields {
namespace {

constexpr std::string_view kTag = "JsonFields";

// An explicit null counts as missing, so it keeps the default without a warning. The pointer leads
// into obj and is good only while obj lives unchanged.
const Json* member(const Json& obj, const char* name) {
    auto it = obj.find(name);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

template <class Int>
std::optional<Int> asInt(const Json& v) {
    using Limits = std::numeric_limits<Int>;
    // Has to come before the is_number_integer() test, which is true for unsigned values too: read
    // as signed there, 18446744073709551615 would turn into -1 and pass the range check.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(Limits::max())) return std::nullopt;
        return static_cast<Int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < std::int64_t(Limits::min()) || i > std::int64_t(Limits::max())) return std::nullopt;
        return static_cast<Int>(i);
    }
    // A whole number written with a point (3.0) is still that number. The bounds are powers of
    // two, so the comparison with the double is exact.
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The upper bound is the negated minimum, 2147483648.0 for int, with a strict "<". The
        // maximum of a 64-bit integer has no exact double and would round up to 2^63, letting that
        // value through. NaN fails the first comparison and infinity the bounds.
        if (d == std::trunc(d) && d >= double(Limits::min()) && d < -double(Limits::min()))
            return static_cast<Int>(d);
    }
    return std::nullopt;
}

template <class T>
void readMember(const Json& obj, std::string_view record, const char* name, T& out) {
    if (const Json* v = member(obj, name)) {
        if (!get(*v, out)) warnWrongKind(record, name, *v);
    }
}

}  // namespace

std::optional<Json> parseObject(std::string_view text, std::string_view what) {
    // With exceptions off, malformed text gives a discarded value, which the next line tests for.
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        // The length only: the text may be a deciphered body holding tokens or player data.
        engine::Log::warn(kTag, std::string(what) + " is not a JSON object (" + std::to_string(text.size()) + " bytes)");
        return std::nullopt;
    }
    return j;
}

bool get(const Json& v, int& out) {
    auto i = asInt<int>(v);
    if (i) out = *i;
    return i.has_value();
}

bool get(const Json& v, std::int64_t& out) {
    auto i = asInt<std::int64_t>(v);
    if (i) out = *i;
    return i.has_value();
}

bool get(const Json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

bool get(const Json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get_ref<const std::string&>();
    return true;
}

bool get(const Json& v, Decimal& out) {
    std::optional<Decimal> d;
    // The library also calls unsigned values integers, hence the second test: -5 goes through
    // fromInt(), while a parsed 5 is unsigned and goes through fromDouble(). Booleans and other
    // kinds leave d empty and out untouched.
    if (v.is_number_integer() && !v.is_number_unsigned()) d = Decimal::fromInt(v.get<std::int64_t>());
    else if (v.is_number()) d = Decimal::fromDouble(v.get<double>());
    else if (v.is_string()) d = Decimal::parse(v.get_ref<const std::string&>());
    if (d) out = *d;
    return d.has_value();
}

// Also reached for numbers that do not fit: 3.5 or 3000000000 read into an int is logged as a
// "number" of the wrong kind. The value itself is left out of the log.
void warnWrongKind(std::string_view record, std::string_view name, const Json& value) {
    engine::Log::warn(kTag, std::string(record) + "." + std::string(name) + " is a " + value.type_name() +
                                " of the wrong kind; keeping the default");
}

// The overloads keep the readMember() template private to this file. A new scalar type needs its
// own get() and read(), both declared in the header.
void read(const Json& obj, std::string_view record, const char* name, int& out) { readMember(obj, record, name, out); }

void read(const Json& obj, std::string_view record, const char* name, std::int64_t& out) {
    readMember(obj, record, name, out);
}

void read(const Json& obj, std::string_view record, const char* name, bool& out) { readMember(obj, record, name, out); }

void read(const Json& obj, std::string_view record, const char* name, std::string& out) {
    readMember(obj, record, name, out);
}

void read(const Json& obj, std::string_view record, const char* name, Decimal& out) {
    readMember(obj, record, name, out);
}

void read(const Json& obj, std::string_view record, const char* name, std::vector<int>& out) {
    const Json* v = array(obj, record, name);
    if (!v) return;
    // Collected apart so that the list is taken whole or not at all: [1, "x"] leaves out as it
    // was, while an empty array does replace the default.
    std::vector<int> values;
    for (const Json& e : *v) {
        int i = 0;
        if (!get(e, i)) {
            warnWrongKind(record, name, e);
            return;
        }
        values.push_back(i);
    }
    out = std::move(values);
}

OrderedJson number(Decimal d) {
    // Whole amounts skip the double, which the library would print with a point, as 3.0.
    if (d.units() % Decimal::kScale == 0) return d.wholePart();
    return d.toDouble();
}

const Json* object(const Json& obj, std::string_view record, const char* name) {
    const Json* v = member(obj, name);
    if (v && !v->is_object()) {
        warnWrongKind(record, name, *v);
        return nullptr;
    }
    return v;
}

const Json* array(const Json& obj, std::string_view record, const char* name) {
    const Json* v = member(obj, name);
    if (v && !v->is_array()) {
        warnWrongKind(record, name, *v);
        return nullptr;
    }
    return v;
}

}  // namespace jsonfields
