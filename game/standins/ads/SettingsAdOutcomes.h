#pragma once
// Outcomes drawn from the engine's settings and random service:
//
//   ads.sim.fill_rate          chance that a load fills (0..1, default 0.9)
//   ads.sim.load_latency       seconds until a load answers (default 1.5)
//   ads.sim.revenue_min/max    publisher revenue of an impression, uniform (0.01 .. 0.3)
//   ads.sim.late_reward_rate   chance that a rewarded video reports its reward after the close (0.3)
//
// The person at the screen decides when to close.

#include "game/standins/ads/AdOutcomes.h"

namespace engine {
class Engine;
}

class SettingsAdOutcomes final : public AdOutcomes {
public:
    explicit SettingsAdOutcomes(engine::Engine& engine) : engine_(engine) {}
    LoadOutcome nextLoad(AdFormat format, const std::string& unitId) override;
    ShowOutcome nextShow(AdFormat format, const std::string& unitId) override;

private:
    engine::Engine& engine_;
};
