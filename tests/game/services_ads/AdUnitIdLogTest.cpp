// The ad unit ids are settings: they never reach the log in the clear, and analytics carries
// them only as the revenue record's "adunit_id".

#include <gtest/gtest.h>

#include "game/services/DotManager.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/AdUnitId.h"
#include "tests/game/services_ads/AdFixture.h"

namespace {

using adtest::AdTest;

TEST(AdUnitIdFingerprint, IsShortStableAndTellsUnitsApart) {
    const std::string a = AdUnitId::Fingerprint("unit-of-the-rewarded-video");
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], '#');
    EXPECT_EQ(a, AdUnitId::Fingerprint("unit-of-the-rewarded-video"));
    EXPECT_NE(a, AdUnitId::Fingerprint("unit-of-the-interstitial"));
    EXPECT_EQ(AdUnitId::Fingerprint(""), "(none)");
    // Nothing of the id shows through, not even a short one.
    EXPECT_EQ(AdUnitId::Fingerprint("ab").find("ab"), std::string::npos);
}

TEST_F(AdTest, UnitIdsNeverReachTheLogInTheClear) {
    const std::pair<const char*, const char*> canaries[] = {
        {"sys.1.rvID", "CANARY-rv-5d1e"},         {"sys.1.qpID", "CANARY-qp-90b2"},
        {"sys.1.bannerID", "CANARY-banner-33c7"}, {"sys.1.ysID", "CANARY-native-e48a"},
        {"sys.1.ctID", "CANARY-ct-1f06"},
    };
    for (const auto& [key, id] : canaries) engine().settings().set(key, id);
    AdUnitId::Reset();
    ASSERT_EQ(AdUnitId::AD_ID_REWARD(), "CANARY-rv-5d1e");

    // Every placement loads, shows and closes; one load fails.
    AdManager& m = ads();
    script().fill().fill().fill().fill().fill();
    m.initAd();
    m.loadBanner();
    engine().step(1);
    int closes = 0;
    m.showRewardAd([&](const std::string&) { ++closes; }, adloc::OpenRed);
    engine().step(adtest::kVideoSeconds + 1);
    script().fail();
    m.showInterstitialAd([&](const std::string&) { ++closes; }, adloc::SigninBig);
    engine().step(adtest::kInterSeconds + 1);
    m.showNewInterstitialAd([&](const std::string&) { ++closes; }, adloc::SigninBig);
    engine().step(adtest::kInterSeconds + 1);
    m.showNativeAd(200, adloc::OpenRed, [](const std::string&) {});
    engine().step(1);
    m.removeNativeAd();
    engine().step(1);
    EXPECT_EQ(closes, 3);

    for (const auto& r : log_.records()) EXPECT_EQ(r.line.find("CANARY"), std::string::npos) << r.line;
    EXPECT_TRUE(log_.contains("TopVideoAd>>>>loaded " + AdUnitId::Fingerprint("CANARY-rv-5d1e")))
        << "the log still tells which placement it was";

    // Analytics: only the revenue record names the unit, as its "adunit_id".
    int revenueRecords = 0;
    for (const auto& e : DotManager::Instance().sentEvents()) {
        if (e.properties.dump().find("CANARY") == std::string::npos) continue;
        EXPECT_EQ(e.name, "Vantor_ilrd") << e.properties.dump();
        nlohmann::json rest = e.properties;
        rest.erase("adunit_id");
        EXPECT_EQ(rest.dump().find("CANARY"), std::string::npos) << e.properties.dump();
        ++revenueRecords;
    }
    EXPECT_GT(revenueRecords, 0);
}

}  // namespace
