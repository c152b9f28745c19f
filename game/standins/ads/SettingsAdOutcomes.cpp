#include "game/standins/ads/SettingsAdOutcomes.h"

#include <algorithm>

#include "engine/loop/Engine.h"

const char* adFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::RewardedVideo: return "RewardedVideo";
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Native: return "Native";
    }
    return "Unknown";
}

LoadOutcome SettingsAdOutcomes::nextLoad(AdFormat, const std::string&) {
    auto& s = engine_.settings();
    LoadOutcome out;
    double fillRate = std::clamp(s.getDouble("ads.sim.fill_rate", 0.9), 0.0, 1.0);
    out.latency = std::max(0.0, s.getDouble("ads.sim.load_latency", 1.5));
    // value() includes both ends, so a rate of 1 always fills and 0 never does.
    bool fill = fillRate >= 1.0 || engine_.random().value() < fillRate;
    out.result = fill ? LoadOutcome::Result::Fill : LoadOutcome::Result::Fail;
    return out;
}

ShowOutcome SettingsAdOutcomes::nextShow(AdFormat, const std::string&) {
    auto& s = engine_.settings();
    ShowOutcome out;
    out.viewer = ShowOutcome::Viewer::Person;
    double lateRate = std::clamp(s.getDouble("ads.sim.late_reward_rate", 0.3), 0.0, 1.0);
    out.rewardAfterClose = lateRate > 0 && engine_.random().value() < lateRate;
    float lo = static_cast<float>(s.getDouble("ads.sim.revenue_min", 0.01));
    float hi = static_cast<float>(s.getDouble("ads.sim.revenue_max", 0.3));
    out.revenue = engine_.random().range(std::min(lo, hi), std::max(lo, hi));
    return out;
}
