#pragma once
// What every reader of the settings file shares: the file as one JSON object, and a member's
// whole number held to its range, so every reader refuses a bad file with the same words.

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace server::cli {

// The file's top object; nullopt with error set when it cannot be read or is not an object.
std::optional<nlohmann::json> readSettingsObject(const std::string& path, std::string& error);

// out = obj[name] when obj has it; std::invalid_argument naming "where.name" and the range when
// it is not a whole number from lo to hi.
template <class Int>
void settingInteger(const nlohmann::json& obj, const char* name, Int& out, long long lo, long long hi,
                    const std::string& where) {
    if (!obj.contains(name)) return;
    const nlohmann::json& v = obj.at(name);
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        throw std::invalid_argument(where + "." + name + " must be a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi));
    out = static_cast<Int>(v.get<long long>());
}

}  // namespace server::cli
