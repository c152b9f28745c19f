// Starting the attribution service and what its conversion data changes.

#include "game/services/analytics/AttributionObjectScript.h"

#include <gtest/gtest.h>

#include "game/data/DataManager.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/HostHooks.h"
#include "tests/game/services_analytics/AnalyticsFixture.h"

namespace {

using analyticstest::AnalyticsTest;

// The fixture sets start_delay to 2.0 and placeAttribution() runs one frame, so the first checks
// fall inside the delay. The step of 2.0 plus one frame at 60 per second then carries the clock
// past the delay instead of landing exactly on it.
TEST_F(AnalyticsTest, StartsAMomentAfterLaunchAndStaysActivated) {
    engine().settings().set("channel", "yingyongbao");
    AttributionObjectScript& script = placeAttribution();
    EXPECT_FALSE(attribution().isStarted());
    EXPECT_FALSE(AttributionObjectScript::isAfActivation());
    engine().step(2.0 + 1.0 / 60);
    EXPECT_TRUE(attribution().isStarted());
    EXPECT_TRUE(script.isInit);
    EXPECT_TRUE(AttributionObjectScript::isAfActivation());
    // The channel setting has to be in place before the service starts, because the start hands it
    // over as the store name.
    EXPECT_EQ(attribution().outOfStore(), "yingyongbao");
    EXPECT_EQ(script.appID, "com.shoplink.game");
    // Activated already: activation() does nothing more.
    script.activation();
    // The log line belongs to a real activation, so its absence shows that the repeated call
    // returned early.
    EXPECT_FALSE(log_.contains("激活初始化"));
}

// No frame is stepped here: activation() is called directly on a new component, so the start does
// not depend on the delay. The event sent beforehand waits in the pending list and goes out during
// that same call.
TEST_F(AnalyticsTest, ActivationStartsTheServiceAndSendsWhatWaited) {
    dot().sendAf("waiting");
    auto& script = engine().createNode("Attribution").addComponent<AttributionObjectScript>();
    script.activation();
    EXPECT_TRUE(log_.contains("激活初始化"));
    EXPECT_TRUE(attribution().isStarted());
    EXPECT_EQ(attributionNames(), std::vector<std::string>{"waiting"});
}

TEST_F(AnalyticsTest, ConversionDataBecomesUserPropertiesTheOrganicFlagAndServerUpdates) {
    struct Case {
        const char* name;
        const char* json;
        const char* organic;       // the stored flag afterwards
        const char* serverStatus;  // af_status sent to the server, null: no update
        bool adsetUpdate;
        const char* mediaSource;   // "user_media_source"
    } cases[] = {
        {"organic", R"({"af_status":"Organic","media_source":""})", "Organic", "Organic", false, "未知"},
        {"non-organic keeps the flag", R"({"af_status":"Non-organic","media_source":"promo_net","af_adset_id":"set-7","campaign":"spring"})",
         "None", "Non-organic", true, "promo_net"},
        {"no status", R"({"media_source":"promo_net"})", "None", nullptr, false, "promo_net"},
    };
    // Activation and the organic flag outlive an engine through its data directory, so a case gets
    // a new directory and a new engine. The old engine is dropped before the new one is built;
    // plain assignment would construct the second while the first still lived.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Singletons::resetAll();
        engine_.reset();
        testsupport::TempDir fresh;
        engine::EngineConfig config = makeConfig();
        config.dataDir = fresh.str();
        engine_ = std::make_unique<engine::Engine>(config);
        // SetUp wrote its settings to the engine just dropped, so this one needs its own.
        engine().settings().set("attribution.start_delay", 0.0);
        engine().settings().set("attribution.conversion_data", c.json);
        placeAttribution();
        engine().step(1.5);

        ASSERT_TRUE(AttributionObjectScript::AfModel().has_value());
        // The flag and the server update part ways for non-organic data: the stored flag stays
        // "None" while the server receives "Non-organic".
        EXPECT_EQ(CommHttpDataManager::Instance().getOrganic(), c.organic);
        auto& updates = CommHttpManager::Instance().updateUserMoreCalls();
        if (c.serverStatus) {
            ASSERT_EQ(updates.size(), 1u);
            EXPECT_EQ(updates[0].af_status, c.serverStatus);
        } else {
            EXPECT_TRUE(updates.empty());
        }
        // The second update call depends on an adset id, which the middle case alone supplies.
        EXPECT_EQ(CommHttpManager::Instance().updateUserInfoCalls(), c.adsetUpdate ? 1 : 0);
        if (c.adsetUpdate) {
            EXPECT_EQ(DataManager::af_adset_id(), "set-7");
        }
        std::map<std::string, nlohmann::json> once;
        for (const auto& p : dot().userProperties())
            if (p.op == DotManager::PropertyOp::SetOnce) once[p.key] = p.value;
        EXPECT_EQ(once.at("user_media_source"), c.mediaSource);
        // The keys are expected in all three cases, even the last, whose data holds nothing but a
        // media source. A field absent from the data is therefore still set.
        for (const char* key : {"af_status", "campaign", "campaign_id", "adset", "adset_id", "af_ad_id", "af_adset_id",
                                "af_adset", "af_siteid"})
            EXPECT_TRUE(once.count(key)) << key;
        Singletons::resetAll();
        engine_.reset();  // before its directory goes
    }
}

// With no conversion_data setting the service answers with an error. The step of 1.5 covers the
// start delay of 0 and the conversion delay of 1.0 from SetUp.
TEST_F(AnalyticsTest, FailedConversionDataOnlyLogs) {
    engine().settings().set("attribution.start_delay", 0.0);
    placeAttribution();
    engine().step(1.5);
    EXPECT_TRUE(log_.contains("didReceiveConversionDataWithError"));
    EXPECT_FALSE(AttributionObjectScript::AfModel().has_value());
    EXPECT_EQ(CommHttpDataManager::Instance().getOrganic(), "None");
}

}  // namespace
