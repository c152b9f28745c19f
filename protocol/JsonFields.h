#pragma once
// Field-by-field JSON binding for the stored records. Readers are forgiving: a missing member
// keeps the field's default; a member of the wrong kind keeps it too and logs one warning naming
// the record and the member. Decimals are written as JSON numbers (exact for up to 15
// significant digits) and read from numbers or from decimal text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"

namespace jsonfields {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The object parsed from text, or null when the text is not a JSON object (logged with `what`
// and the length, never the text).
std::optional<Json> parseObject(std::string_view text, std::string_view what);

// The value as that kind, without logging; false (out untouched) for a value of another kind or
// out of the type's range. A whole number written with a point (3.0) counts as an integer.
bool get(const Json& v, int& out);
bool get(const Json& v, std::int64_t& out);
bool get(const Json& v, bool& out);
bool get(const Json& v, std::string& out);
bool get(const Json& v, Decimal& out);

// The one warning a member of the wrong kind gets.
void warnWrongKind(std::string_view record, std::string_view name, const Json& value);

void read(const Json& obj, std::string_view record, const char* name, int& out);
void read(const Json& obj, std::string_view record, const char* name, std::int64_t& out);
void read(const Json& obj, std::string_view record, const char* name, bool& out);
void read(const Json& obj, std::string_view record, const char* name, std::string& out);
void read(const Json& obj, std::string_view record, const char* name, Decimal& out);
void read(const Json& obj, std::string_view record, const char* name, std::vector<int>& out);

OrderedJson number(Decimal d);

// The member as an object or an array, or null (logged) when present with another kind.
const Json* object(const Json& obj, std::string_view record, const char* name);
const Json* array(const Json& obj, std::string_view record, const char* name);

}  // namespace jsonfields
