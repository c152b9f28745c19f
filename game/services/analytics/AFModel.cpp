/*
 * Reads conversion data from JSON text into an AFModel, with missing or null fields left empty;
 * text that is not a JSON object gives nullopt.
 */
#include "game/services/analytics/AFModel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

std::optional<AFModel> AFModel::parse(std::string_view json) {
    // The last argument turns exceptions off, so malformed text yields a discarded value that the
    // next check catches.
    auto obj = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
        engine::Log::warn("AFModel", "conversion data is not a JSON object: " + std::string(json.substr(0, 200)));
        return std::nullopt;
    }
    auto text = [&](const char* name) -> std::string {
        auto it = obj.find(name);
        if (it == obj.end() || it->is_null()) return {};
        // Values that are not strings are kept as their JSON text: true becomes "true" and 42
        // becomes "42".
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    AFModel m;
    m.af_channel = text("af_channel");
    m.media_source = text("media_source");
    m.campaign = text("campaign");
    m.campaign_id = text("campaign_id");
    m.adset = text("adset");
    m.adset_id = text("adset_id");
    m.af_siteid = text("af_siteid");
    m.af_status = text("af_status");
    m.af_ad = text("af_ad");
    m.ad_id = text("ad_id");
    m.is_first_launch = text("is_first_launch");
    m.af_ad_id = text("af_ad_id");
    m.af_adset_id = text("af_adset_id");
    m.af_adset = text("af_adset");
    return m;
}
