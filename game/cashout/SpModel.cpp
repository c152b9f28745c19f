/*
 * Restores the daily counters from the JSON text toText writes; when no object can be parsed,
 * returns nullopt.
 */
#include "game/cashout/SpModel.h"

#include "protocol/JsonFields.h"

std::optional<SpModel> SpModel::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "SpModel");
    if (!obj) return std::nullopt;
    SpModel m;
    jsonfields::read(*obj, "SpModel", "adCount", m.adCount);
    jsonfields::read(*obj, "SpModel", "wdNum", m.wdNum);
    return m;
}
