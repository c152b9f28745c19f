/*
 * Decides the fate of each load and show from the current settings plus random draws. Settings are
 * read anew on every request, so a change applies from the next one on.
 */
#include "game/standins/ads/SettingsAdOutcomes.h"

#include <algorithm>

#include "engine/loop/Engine.h"
#include "game/framework/util/SettingKeys.h"

const char* adFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::RewardedVideo: return "RewardedVideo";
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Native: return "Native";
    }
    // Reached only by a value outside the listed enumerators.
    return "Unknown";
}

LoadOutcome SettingsAdOutcomes::nextLoad(AdFormat, const std::string&) {
    auto& s = engine_.settings();
    LoadOutcome out;
    double fillRate = s.get(setting::AdsSimFillRate);
    out.latency = s.get(setting::AdsSimLoadLatency);
    // value() includes both ends, so a rate of 1 always fills and 0 never does.
    bool fill = fillRate >= 1.0 || engine_.random().value() < fillRate;
    out.result = fill ? LoadOutcome::Result::Fill : LoadOutcome::Result::Fail;
    return out;
}

ShowOutcome SettingsAdOutcomes::nextShow(AdFormat, const std::string&) {
    auto& s = engine_.settings();
    ShowOutcome out;
    out.viewer = ShowOutcome::Viewer::Person;
    double lateRate = s.get(setting::AdsSimLateRewardRate);
    // A rate of 0 skips the draw, since value() could return exactly 0.
    out.rewardAfterClose = lateRate > 0 && engine_.random().value() < lateRate;
    float lo = static_cast<float>(s.get(setting::AdsSimRevenueMin));
    float hi = static_cast<float>(s.get(setting::AdsSimRevenueMax));
    // Ordering the bounds lets swapped settings work: 0.3 and 0.1 still draw from 0.1 to 0.3.
    out.revenue = engine_.random().range(std::min(lo, hi), std::max(lo, hi));
    return out;
}
