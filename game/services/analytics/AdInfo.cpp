/*
 * Fills an AdInfo from the splash ad's JSON text, copying a member only when its JSON type fits,
 * so a wrong type leaves the default just as an absent name does.
 */
#include "game/services/analytics/AdInfo.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

std::optional<AdInfo> AdInfo::parse(std::string_view json) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check rejects.
    auto obj = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
        engine::Log::warn("AdInfo", "splash record is not a JSON object: " + std::string(json.substr(0, 200)));
        return std::nullopt;
    }
    AdInfo a;
    auto str = [&](const char* name, std::string& out) {
        auto it = obj.find(name);
        if (it != obj.end() && it->is_string()) out = it->get<std::string>();
    };
    str("mPlacementId", a.mPlacementId);
    str("mAdFormat", a.mAdFormat);
    str("mCurrency", a.mCurrency);
    str("mNetworkPlacementId", a.mNetworkPlacementId);
    str("mEcpmPrecision", a.mEcpmPrecision);
    str("mShowId", a.mShowId);
    if (auto it = obj.find("mPublisherRevenue"); it != obj.end() && it->is_number()) a.mPublisherRevenue = it->get<double>();
    // Only a JSON integer counts here: 3.0 leaves the default 0, while the revenue above takes 3
    // as well as 3.5.
    if (auto it = obj.find("mSegmentId"); it != obj.end() && it->is_number_integer()) a.mSegmentId = it->get<int>();
    return a;
}
