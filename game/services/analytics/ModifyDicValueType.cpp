/*
 * Flattens a JSON object into key/text pairs by running each value through ToText, which unwraps
 * strings and serialises numbers and nested values.
 */
#include "game/services/analytics/ModifyDicValueType.h"

std::string ModifyDicValueType::ToText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return {};
    // Invalid UTF-8 is replaced, as dump would otherwise throw on it; the -1 indent keeps nested
    // values on one line.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ModifyDicValueType::Pairs ModifyDicValueType::GetKeysObjToStr(const nlohmann::json& eventValues) {
    Pairs out;
    if (!eventValues.is_object()) return out;
    for (auto it = eventValues.begin(); it != eventValues.end(); ++it) out.emplace_back(it.key(), ToText(it.value()));
    return out;
}
