#pragma once
// The text form the attribution service receives every property value in.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class ModifyDicValueType {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Key/text pairs in the dictionary's order; a missing (null) dictionary gives none. Text is
    // kept, numbers are written shortest-exact ("0.05", "12300"), booleans "True"/"False", null
    // as "", and nested values as their JSON text.
    static Pairs GetKeysObjToStr(const nlohmann::json& eventValues);
    static std::string ToText(const nlohmann::json& value);
};
