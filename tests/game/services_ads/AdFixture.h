#pragma once
// A headless engine with the simulated ad SDK on a script: unit ids set, short countdowns, every
// single instance fresh. The SDK's thread delivers at the start of each frame, so stepping the
// manual clock is the handshake: when step() returns, every callback due by then has run there.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/loop/Engine.h"
#include "game/framework/util/Singletons.h"
#include "game/services/ads/AdManager.h"
#include "game/standins/ads/ScriptedAdOutcomes.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "tests/support/EngineFixture.h"

namespace adtest {

inline constexpr const char* kReward = "unit_rv";
inline constexpr const char* kInter = "unit_inter";
inline constexpr const char* kBanner = "unit_banner";
inline constexpr const char* kNative = "unit_native";
inline constexpr const char* kNewInter = "unit_new_inter";
inline constexpr double kVideoSeconds = 3;
inline constexpr double kInterSeconds = 2;

class AdTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        prepare();
    }

    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
    }

    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.surfaceWidth = surfaceWidth_;
        c.surfaceHeight = surfaceHeight_;
        return c;
    }

    // A new engine on an output of that many pixels (the same data directory).
    void restartWithSurface(int width, int height) {
        Singletons::resetAll();
        engine_.reset();
        surfaceWidth_ = width;
        surfaceHeight_ = height;
        engine_ = std::make_unique<engine::Engine>(makeConfig());
        prepare();
    }

    SimulatedAdSdk& sdk() { return engine().service<SimulatedAdSdk>(); }
    ScriptedAdOutcomes& script() { return *script_; }
    // The manager, awake and started (its start reads the channel).
    AdManager& ads() {
        AdManager& m = AdManager::Instance();
        engine().stepFrames(1);
        return m;
    }
    bool onMainThread() const { return std::this_thread::get_id() == main_; }
    std::thread::id mainThread() const { return main_; }

private:
    void prepare() {
        Singletons::resetAll();
        auto& s = engine().settings();
        s.set("sys.1.rvID", kReward);
        s.set("sys.1.qpID", kInter);
        s.set("sys.1.bannerID", kBanner);
        s.set("sys.1.ysID", kNative);
        s.set("sys.1.ctID", kNewInter);
        s.set("ads.sim.video_seconds", kVideoSeconds);
        s.set("ads.sim.interstitial_seconds", kInterSeconds);
        s.set("ads.sim.late_reward_delay", 0.5);
        script_ = &sdk().script();
        main_ = std::this_thread::get_id();
    }

    int surfaceWidth_ = 1080;
    int surfaceHeight_ = 1920;
    ScriptedAdOutcomes* script_ = nullptr;
    std::thread::id main_;
};

}  // namespace adtest
