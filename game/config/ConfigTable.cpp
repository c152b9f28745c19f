/*
 * Turns a JSON table resource into row objects and copies their members into typed fields. load
 * goes from the engine's text resource to a parsed document to a Loaded holding copies of the
 * rows; when a step fails it logs the reason and leaves ok false. A table class then wraps a row
 * in a RowReader and calls read once per field: member finds the value, asInt or a type test
 * checks it, and the target changes only when the check passes.
 */
#include "game/config/ConfigTable.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"

namespace configtable {
namespace {

using nlohmann::json;

// Unsigned is tested first because is_number_integer is also true for unsigned values, and a huge
// one read as int64 would wrap. 3.0 gives 3; 3.5 and 2147483648 give nothing.
std::optional<int> asInt(const json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    // Table editors sometimes write whole numbers as 3.0.
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is tested before the cast, since casting a double outside int's range is
        // undefined.
        if (d == std::trunc(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    return std::nullopt;
}

}  // namespace

// Tests bytes against A to Z directly, so the locale plays no part and UTF-8 letters beyond ASCII
// pass through unchanged.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

Loaded load(const std::string& configName) {
    Loaded out;
    const std::string path = "Config/" + configName;
    engine::Engine* eng = engine::Engine::current();
    if (!eng) {
        engine::Log::error(configName, "no engine to load " + path + " from; using the built-in row");
        return out;
    }
    auto text = eng->resources().loadText(path);
    if (!text) {
        engine::Log::error(configName, "table resource " + path + " is missing; using the built-in row");
        return out;
    }
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing out of
    // load.
    json doc = json::parse(text->text(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Log::error(configName, "table resource " + path + " is not a JSON object; using the built-in row");
        return out;
    }
    const json* datas = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        std::string key = lowerAscii(it.key());
        if (key == "version" && it->is_string() && out.version.empty()) out.version = it->get<std::string>();
        // Keys are visited in sorted order, capitals first, so "Datas" wins over "datas" when both
        // are present.
        if (key == "datas" && !datas) datas = &*it;
    }
    if (!datas || !datas->is_array()) {
        engine::Log::error(configName, "table resource " + path + " has no \"datas\" array; using the built-in row");
        return out;
    }
    std::size_t index = 0;
    for (const json& row : *datas) {
        if (row.is_object()) out.rows.push_back(row);
        else engine::Log::warn(configName, path + ": row " + std::to_string(index) + " is not an object; skipped");
        ++index;
    }
    // ok is true for an empty array too; the table classes use it to tell that case, not yet
    // logged, from a failure already reported here.
    out.ok = true;
    return out;
}

// Keeps a reference and a view, so the row and the table name must outlive the reader.
RowReader::RowReader(const json& row, std::string_view table, std::size_t index)
    : row_(row), table_(table), index_(index) {}

// An exact match that is null ends the search, even if another spelling holds a value.
const json* RowReader::member(std::string_view name) const {
    // An exact match wins over a member that differs only in case.
    if (auto it = row_.find(std::string(name)); it != row_.end()) return it->is_null() ? nullptr : &*it;
    const std::string wanted = lowerAscii(name);
    for (auto it = row_.begin(); it != row_.end(); ++it)
        if (lowerAscii(it.key()) == wanted) return it->is_null() ? nullptr : &*it;
    return nullptr;
}

void RowReader::wrongKind(std::string_view name, const json& value, std::string_view wanted) const {
    engine::Log::warn(table_, "row " + std::to_string(index_) + ": member " + std::string(name) + " is a " +
                                  value.type_name() + ", not " + std::string(wanted) + "; keeping the default");
}

void RowReader::read(std::string_view name, int& out) const {
    const json* v = member(name);
    if (!v) return;
    if (auto i = asInt(*v)) out = *i;
    else wrongKind(name, *v, "an integer");
}

// Besides true and false, the numbers 0, 1 and 1.0 are taken; 2 is refused.
void RowReader::read(std::string_view name, bool& out) const {
    const json* v = member(name);
    if (!v) return;
    if (v->is_boolean()) out = v->get<bool>();
    else if (auto i = asInt(*v); i && (*i == 0 || *i == 1)) out = *i == 1;
    else wrongKind(name, *v, "a boolean");
}

void RowReader::read(std::string_view name, std::string& out) const {
    const json* v = member(name);
    if (!v) return;
    if (v->is_string()) out = v->get<std::string>();
    else wrongKind(name, *v, "a string");
}

// Bad elements are dropped with a warning and the rest kept: [1, "x", 3] gives {1, 3}. An empty
// array replaces the old contents too.
void RowReader::read(std::string_view name, std::vector<int>& out) const {
    const json* v = member(name);
    if (!v) return;
    if (!v->is_array()) {
        wrongKind(name, *v, "an array of integers");
        return;
    }
    std::vector<int> values;
    for (const json& e : *v) {
        if (auto i = asInt(e)) values.push_back(*i);
        else wrongKind(std::string(name) + "[]", e, "an integer");
    }
    out = std::move(values);
}

}  // namespace configtable
