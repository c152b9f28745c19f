#include "protocol/JsonFields.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace jsonfields {
namespace {

constexpr std::string_view kTag = "JsonFields";

void wrongKind(std::string_view record, const char* name, const Json& value) {
    engine::Log::warn(kTag, std::string(record) + "." + name + " is a " + value.type_name() +
                                " of the wrong kind; keeping the default");
}

const Json* member(const Json& obj, const char* name) {
    auto it = obj.find(name);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

std::optional<int> asInt(const Json& v) {
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    // A whole number written with a point (3.0) is still that number.
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (d == std::trunc(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Json> parseObject(std::string_view text, std::string_view what) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::warn(kTag, std::string(what) + " is not a JSON object: " + std::string(text.substr(0, 200)));
        return std::nullopt;
    }
    return j;
}

void read(const Json& obj, std::string_view record, const char* name, int& out) {
    if (const Json* v = member(obj, name)) {
        if (auto i = asInt(*v)) out = *i;
        else wrongKind(record, name, *v);
    }
}

void read(const Json& obj, std::string_view record, const char* name, bool& out) {
    if (const Json* v = member(obj, name)) {
        if (v->is_boolean()) out = v->get<bool>();
        else wrongKind(record, name, *v);
    }
}

void read(const Json& obj, std::string_view record, const char* name, std::string& out) {
    if (const Json* v = member(obj, name)) {
        if (v->is_string()) out = v->get<std::string>();
        else wrongKind(record, name, *v);
    }
}

void read(const Json& obj, std::string_view record, const char* name, Decimal& out) {
    const Json* v = member(obj, name);
    if (!v) return;
    std::optional<Decimal> d;
    if (v->is_number_integer() && !v->is_number_unsigned()) d = Decimal::fromInt(v->get<std::int64_t>());
    else if (v->is_number()) d = Decimal::fromDouble(v->get<double>());
    else if (v->is_string()) d = Decimal::parse(v->get<std::string>());
    if (d) out = *d;
    else wrongKind(record, name, *v);
}

void read(const Json& obj, std::string_view record, const char* name, std::vector<int>& out) {
    const Json* v = array(obj, record, name);
    if (!v) return;
    std::vector<int> values;
    for (const Json& e : *v) {
        auto i = asInt(e);
        if (!i) {
            wrongKind(record, name, e);
            return;
        }
        values.push_back(*i);
    }
    out = std::move(values);
}

OrderedJson number(Decimal d) {
    if (d.units() % Decimal::kScale == 0) return d.wholePart();
    return d.toDouble();
}

const Json* object(const Json& obj, std::string_view record, const char* name) {
    const Json* v = member(obj, name);
    if (v && !v->is_object()) {
        wrongKind(record, name, *v);
        return nullptr;
    }
    return v;
}

const Json* array(const Json& obj, std::string_view record, const char* name) {
    const Json* v = member(obj, name);
    if (v && !v->is_array()) {
        wrongKind(record, name, *v);
        return nullptr;
    }
    return v;
}

}  // namespace jsonfields
