#pragma once
// Field-by-field JSON binding for the stored records. Readers are forgiving: a missing member
// keeps the field's default; a member of the wrong kind keeps it too and logs one warning naming
// the record and the member. Decimals are written as JSON numbers (exact for up to 15
// significant digits) and read from numbers or from decimal text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"

namespace jsonfields {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The object parsed from text, or null when the text is not a JSON object (logged with `what`).
std::optional<Json> parseObject(std::string_view text, std::string_view what);

void read(const Json& obj, std::string_view record, const char* name, int& out);
void read(const Json& obj, std::string_view record, const char* name, bool& out);
void read(const Json& obj, std::string_view record, const char* name, std::string& out);
void read(const Json& obj, std::string_view record, const char* name, Decimal& out);
void read(const Json& obj, std::string_view record, const char* name, std::vector<int>& out);

OrderedJson number(Decimal d);

// The member as an object or an array, or null (logged) when present with another kind.
const Json* object(const Json& obj, std::string_view record, const char* name);
const Json* array(const Json& obj, std::string_view record, const char* name);

}  // namespace jsonfields
