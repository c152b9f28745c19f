#pragma once
// The splash ad's revenue record as the host reports it (JSON). A member missing from the JSON
// keeps its default. The placement id and the ad format travel as "mPlacementId" and "mAdFormat".

#include <optional>
#include <string>
#include <string_view>

struct AdInfo {
    std::string mPlacementId;
    std::string mAdFormat;
    std::string mCurrency;
    double mPublisherRevenue = 0;
    std::string mNetworkPlacementId;
    std::string mEcpmPrecision = "publisher_defined";
    std::string mShowId;
    int mSegmentId = 0;

    // Null (logged) when the text is not a JSON object.
    static std::optional<AdInfo> parse(std::string_view json);
};
