#pragma once
// What the mediation SDK reports about one impression: where it came from and what it earned.
// The ad-revenue record of the analytics is built from it.

#include <string>

struct AdCallbackInfo {
    std::string placementId;        // the mediation placement (our unit id)
    std::string adFormat;           // "RewardedVideo", "Interstitial", "Banner", "Native"
    std::string currency = "CNY";
    double publisherRevenue = 0;    // this impression's revenue, in `currency`
    int networkFirmId = 0;          // numeric id of the ad network that filled it
    std::string networkPlacementId;
    int adsourceIndex = 0;          // the ad source's position in the waterfall
    std::string ecpmPrecision = "publisher_defined";
    std::string adsourceId;
    std::string showId;             // unique per impression
    int segmentId = 0;
};
