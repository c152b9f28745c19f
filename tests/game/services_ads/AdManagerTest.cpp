// The facade's other placements and its start-up: interstitials, the banner rule, the native
// box, the channel's custom map, and the lost-load rule across placements.

#include "game/services/ads/AdManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Canvas.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/ThreadManager.h"
#include "game/services/ads/TopBannerAd.h"
#include "game/services/ads/TopInterstitialAd.h"
#include "game/services/ads/TopNativeAd.h"
#include "game/services/ads/TopVideoAd.h"
#include "game/standins/ads/AdScreenView.h"
#include "tests/game/services_ads/AdFixture.h"

namespace {

using adtest::AdTest;
// One frame of time, added to push the clock clearly past a limit.
constexpr double kFrame = 1.0 / 60;

// A load that gets no answer blocks further loads of its placement until 300 seconds have passed;
// then the next query starts another. At 299 seconds the count is still 1, and a frame after 300
// it is 2. The native placement has no such limit and stays at 1.
TEST_F(AdTest, LostLoadRuleForEachPlacement) {
    struct Case {
        const char* name;
        const char* unit;
        std::function<void(AdManager&)> query;
        int loadsAfter300s;
    } cases[] = {
        {"rewarded", adtest::kReward, [](AdManager& m) { m.hasRewardAd(); }, 2},
        {"classic interstitial", adtest::kInter, [](AdManager& m) { m.hasInterAd(); }, 2},
        {"new interstitial", adtest::kNewInter, [](AdManager& m) { m.hasNewInterAd(); }, 2},
        {"native: a pending load never times out", adtest::kNative, [](AdManager& m) { m.loadNativeAd(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWithSurface(1080, 1920);
        AdManager& m = ads();
        // Two loads go unanswered, so the replacement load stays pending as well.
        script().noAnswer().noAnswer();
        c.query(m);
        c.query(m);
        engine().step(299);
        c.query(m);
        EXPECT_EQ(sdk().loadCount(c.unit), 1);
        engine().step(1 + kFrame);
        c.query(m);
        EXPECT_EQ(sdk().loadCount(c.unit), c.loadsAfter300s);
    }
}

// The banner is not among the units loaded at start-up; it has its own call.
TEST_F(AdTest, CacheAdLoadsTheFourPlacementsInOrder) {
    ads().initAd();
    std::vector<std::string> units;
    for (const auto& r : sdk().loadRequests()) units.push_back(r.unitId);
    EXPECT_EQ(units, (std::vector<std::string>{adtest::kReward, adtest::kInter, adtest::kNative, adtest::kNewInter}));
}

// The query answers false and the SDK receives no request at all, not even one with an empty id.
TEST_F(AdTest, AnEmptyUnitIdLoadsNothing) {
    engine().settings().set("sys.1.qpID", "");
    AdManager& m = ads();
    EXPECT_FALSE(m.hasInterAd());
    EXPECT_TRUE(sdk().loadRequests().empty());
}

// The channel goes into the map exactly as written, capitals included; for toutiao the map stays
// empty.
TEST_F(AdTest, CustomMapCarriesTheChannelExceptForToutiao) {
    struct Case {
        const char* channel;
        AdSdk::Extras map;
    } cases[] = {
        {"toutiao", {}},
        {"yingyongbao", {{"channel", "yingyongbao"}}},
        {"KUAISHOU", {{"channel", "KUAISHOU"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        restartWithSurface(1080, 1920);
        // Has to come before ads(), because the manager reads the channel as it starts.
        engine().settings().set("channel", c.channel);
        ads();
        EXPECT_EQ(sdk().customMap(), c.map);
    }
}

// The comparison is strict: 1080 is exactly half of 2160, so that screen gets no banner, while
// 1080 is below 1200 and 720 below 800, so the last two do.
TEST_F(AdTest, BannerOnlyOnScreensNarrowerThanHalfTheirHeight) {
    struct Case {
        int width, height;
        bool loads;
    } cases[] = {{1080, 1920, false}, {1080, 2160, false}, {1080, 2400, true}, {720, 1600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        restartWithSurface(c.width, c.height);
        AdManager& m = ads();
        m.loadBanner();
        engine().stepFrames(2);
        auto requests = sdk().loadRequests();
        ASSERT_EQ(requests.size(), c.loads ? 1u : 0u);
        if (!c.loads) {
            EXPECT_EQ(sdk().bannerView(), nullptr);
            continue;
        }
        // The banner is 150 units high on a width of 1080: 150 pixels at 1080, 100 at 720.
        // Multiplying first matters, since 720 / 1080 in integers is 0.
        int height = 150 * c.width / 1080;
        EXPECT_EQ(requests[0].unitId, adtest::kBanner);
        EXPECT_EQ(requests[0].widthPx, c.width);
        EXPECT_EQ(requests[0].heightPx, height);
        // Shown by itself once loaded, along the bottom edge.
        ASSERT_NE(sdk().bannerView(), nullptr);
        // The box is measured from the top, so on 720 x 1600 it starts at 1600 - 100 = 1500.
        EXPECT_EQ(sdk().bannerBox(), (AdPixelRect{0, c.height - height, c.width, height}));
        EXPECT_TRUE(m.bannerAd()->isLoaded);
    }
}

// Unlike the other placements, a banner call does not stop at an ad that is loaded or pending; two
// calls make two requests, and a banner is still on screen afterwards.
TEST_F(AdTest, EveryBannerCallLoadsAgain) {
    restartWithSurface(1080, 2400);
    AdManager& m = ads();
    m.loadBanner();
    engine().stepFrames(1);
    m.loadBanner();
    engine().stepFrames(1);
    EXPECT_EQ(sdk().loadCount(adtest::kBanner), 2);
    EXPECT_NE(sdk().bannerView(), nullptr);
}

TEST_F(AdTest, NativeAdSitsInItsBoxAboveTheBottomEdge) {
    restartWithSurface(720, 1600);
    AdManager& m = ads();
    int loaded = 0;
    m.loadNativeAd([&](const std::string&) { ++loaded; });
    engine().stepFrames(1);
    EXPECT_EQ(loaded, 1);
    // 1080 x 606 design units at 720 / 1080 pixels each.
    EXPECT_EQ(m.nativeAd()->newAdWidth(), 720);
    // 606 * 720 / 1080 = 404.
    EXPECT_EQ(m.nativeAd()->newAdHeight(), 404);

    std::vector<std::string> clicks;
    // Leaves just the events of the coming show in the record.
    DotManager::Instance().clearRecord();
    m.showNativeAd(200, adloc::RedBag, [&](const std::string& unit) { clicks.push_back(unit); });
    engine().stepFrames(1);
    ASSERT_NE(sdk().nativeView(), nullptr);
    // The top edge is 1600 - 200 - 404 = 996. The distance from the bottom is taken in pixels and
    // is not scaled like the box.
    EXPECT_EQ(sdk().nativeBox(), (AdPixelRect{0, 1600 - 200 - 404, 720, 404}));
    nlohmann::json shown;
    for (const auto& e : DotManager::Instance().sentEvents())
        if (e.name == "ad_native_show" && e.service == DotManager::Service::Analytics) shown = e.properties;
    EXPECT_EQ(shown, (nlohmann::json{{"native_location", "location_red_bag"}}));

    sdk().clickNative();
    engine().stepFrames(1);
    EXPECT_EQ(clicks, std::vector<std::string>{adtest::kNative});

    // Removing clears the click and loads a fresh ad.
    int before = sdk().loadCount(adtest::kNative);
    m.removeNativeAd();
    engine().stepFrames(1);
    EXPECT_EQ(sdk().nativeView(), nullptr);
    EXPECT_EQ(sdk().loadCount(adtest::kNative), before + 1);
    // An empty callback, so a later ad cannot reach the caller of the removed one.
    EXPECT_FALSE(m.nativeAd()->onAdLoadClick());
}

// Asking to show without a ready ad starts one load and shows nothing. The null click callback is
// accepted.
TEST_F(AdTest, NativeShowWithNothingReadyOnlyLoads) {
    AdManager& m = ads();
    script().noAnswer();
    m.showNativeAd(100, adloc::Signin, nullptr);
    engine().stepFrames(1);
    EXPECT_EQ(sdk().nativeView(), nullptr);
    EXPECT_EQ(sdk().loadCount(adtest::kNative), 1);
}

class Interstitials : public AdTest {
protected:
    // The first query of each placement starts its load, so its answer is ignored; one frame
    // delivers the loads, and the second query must find them ready.
    AdManager& readyManager() {
        AdManager& m = ads();
        m.hasInterAd();
        m.hasNewInterAd();
        engine().stepFrames(1);
        EXPECT_TRUE(m.hasInterAd());
        EXPECT_TRUE(m.hasNewInterAd());
        return m;
    }
};

// With showAd off the classic show calls back before it returns, with "111" in place of a unit id,
// so the caller's flow goes on without an ad.
TEST_F(Interstitials, ClassicWithTheSwitchOffClosesAtOnceWithItsCode) {
    AdManager& m = readyManager();
    m.showAd = false;
    std::vector<std::string> closes;
    m.showInterstitialAd([&](const std::string& u) { closes.push_back(u); }, adloc::GiveUpRed);
    EXPECT_EQ(closes, std::vector<std::string>{"111"});
    EXPECT_EQ(sdk().screen(), nullptr);
    // The new placement ignores the switch when showing; its query does not.
    EXPECT_FALSE(m.hasNewInterAd());
    m.showNewInterstitialAd(nullptr, adloc::InterNewWin);
    EXPECT_NE(sdk().screen(), nullptr);
}

// A show with nothing ready does not run the close callback, then or later, so a caller must not
// make its progress depend on it. It does start one load for its placement.
TEST_F(Interstitials, NothingReadyLoadsAndNeverCloses) {
    AdManager& m = ads();
    script().noAnswer().noAnswer();
    int closes = 0;
    m.showInterstitialAd([&](const std::string&) { ++closes; }, adloc::GiveUpRed);
    m.showNewInterstitialAd([&](const std::string&) { ++closes; }, adloc::InterNewWin);
    engine().step(5);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sdk().loadCount(adtest::kInter), 1);
    EXPECT_EQ(sdk().loadCount(adtest::kNewInter), 1);
}

TEST_F(Interstitials, CloseRunsOnTheMainThreadThenTheNextLoadStarts) {
    AdManager& m = readyManager();
    std::vector<std::string> closes;
    bool onMain = false;
    DotManager::Instance().clearRecord();
    m.showInterstitialAd([&](const std::string& u) { closes.push_back(u); onMain = onMainThread(); }, adloc::SigninSmall);
    ASSERT_NE(sdk().screen(), nullptr);
    EXPECT_FALSE(sdk().screen()->rewarded());
    // The ad's two seconds plus a margin for the close to pass through to the main thread.
    engine().step(adtest::kInterSeconds + 0.2);
    EXPECT_EQ(closes, std::vector<std::string>{adtest::kInter});
    EXPECT_TRUE(onMain);
    EXPECT_EQ(sdk().loadCount(adtest::kInter), 2);
    // The close hook cleared this show's callbacks.
    EXPECT_FALSE(m.interstitialAd()->onAdLoadClose());

    using S = DotManager::Service;
    std::vector<std::pair<std::string, S>> seen;
    nlohmann::json where;
    for (const auto& e : DotManager::Instance().sentEvents()) {
        // Keeps just the ad events, so other records cannot disturb the exact order compared
        // below.
        if (e.name.rfind("ad_", 0) == 0 || e.name == "Vantor_ilrd") seen.emplace_back(e.name, e.service);
        if (e.name == "ad_inter_show" && e.service == S::Analytics) where = e.properties;
    }
    // Order counts across both services: the show goes to Analytics before Attribution, the
    // Vantor_ilrd event the other way round, with ad_count between them.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, S>>{{"ad_inter_show", S::Analytics}, {"ad_inter_show", S::Attribution},
                                                            {"ad_count", S::Analytics}, {"Vantor_ilrd", S::Attribution},
                                                            {"Vantor_ilrd", S::Analytics}}));
    EXPECT_EQ(where, (nlohmann::json{{"inter_location", "signin_small"}}));
}

// The SDK hands over two closes in one go, and the ThreadManager queue spreads them out, one per
// frame in the order they came. Each caller can so finish its own screen change before the next
// one starts.
TEST_F(Interstitials, TwoClosesDeliveredTogetherReachTheirCallersOnTwoFrames) {
    AdManager& m = readyManager();
    std::vector<std::pair<std::string, uint64_t>> closes;
    auto record = [&](const std::string& u) { closes.emplace_back(u, engine().frameCount()); };
    // Set after readyManager, whose loads need their callbacks delivered.
    sdk().holdCallbacks(true);
    m.showInterstitialAd(record, adloc::GiveUpRed);
    // The first ad runs to its end here, but its close is held back, so the second show starts
    // with the first caller not yet told.
    engine().step(adtest::kInterSeconds + 0.2);
    m.showNewInterstitialAd(record, adloc::InterNewWin);
    engine().step(adtest::kInterSeconds + 0.2);
    EXPECT_TRUE(closes.empty());
    sdk().deliverHeld();
    // Delivery just fills the queue; the callers are reached when frames are stepped.
    EXPECT_EQ(ThreadManager::Ins().queued(), 2u);
    sdk().holdCallbacks(false);
    engine().stepFrames(3);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].first, adtest::kInter);
    EXPECT_EQ(closes[1].first, adtest::kNewInter);
    // Frame numbers exactly one apart: not the same frame, and no idle frame between them.
    EXPECT_EQ(closes[1].second, closes[0].second + 1);
}

}  // namespace
