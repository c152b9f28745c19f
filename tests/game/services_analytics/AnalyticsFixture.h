#pragma once
// A headless engine with both analytics stand-ins writing their JSON lines into the test's data
// directory; every single instance fresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "game/framework/util/Singletons.h"
#include "game/services/DotManager.h"
#include "game/services/analytics/AttributionObjectScript.h"
#include "game/standins/analytics/DesktopAnalyticsSdk.h"
#include "game/standins/analytics/DesktopAttributionSdk.h"
#include "tests/support/EngineFixture.h"

namespace analyticstest {

class AnalyticsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
        engine().settings().set("attribution.start_delay", 2.0);
        engine().settings().set("attribution.conversion_delay", 1.0);
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
    }

    DotManager& dot() { return DotManager::Instance(); }
    // The desktop implementations the game reaches through its interfaces.
    DesktopAnalyticsSdk& analytics() { return engine().service<DesktopAnalyticsSdk>(); }
    DesktopAttributionSdk& attribution() { return engine().service<DesktopAttributionSdk>(); }

    // The scene object that starts the attribution service (start_delay after its first frame).
    AttributionObjectScript& placeAttribution() {
        auto& script = engine().createNode("Attribution").addComponent<AttributionObjectScript>();
        engine().stepFrames(1);
        return script;
    }
    void startAttribution() {
        placeAttribution();
        engine().step(2.0 + 1.0 / 60);
        ASSERT_TRUE(attribution().isStarted());
    }

    // Recorded attribution events: (name, values).
    std::vector<std::pair<std::string, nlohmann::json>> attributionEvents() {
        std::vector<std::pair<std::string, nlohmann::json>> out;
        for (const auto& r : attribution().file().read()) out.emplace_back(r.at("event"), r.at("values"));
        return out;
    }
    std::vector<std::string> attributionNames() {
        std::vector<std::string> out;
        for (auto& [name, values] : attributionEvents()) out.push_back(name);
        return out;
    }
    // Tracked analytics events, oldest first.
    std::vector<nlohmann::json> tracked() {
        std::vector<nlohmann::json> out;
        for (const auto& r : analytics().file().read())
            if (r.at("type") == "track") out.push_back(r);
        return out;
    }
    nlohmann::json lastTracked(const std::string& event) {
        nlohmann::json found;
        for (const auto& r : tracked())
            if (r.at("event") == event) found = r;
        return found;
    }
};

}  // namespace analyticstest
