// Analytics as the services receive it: routes, the pending attribution list, super properties,
// revenue records, user properties and the timed level event.

#include "game/services/DotManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "game/data/CommDataManager.h"
#include "game/data/LocalStore.h"
#include "game/data/UserNetData.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/HostHooks.h"
#include "game/services/ads/AdCallbackInfo.h"
#include "tests/game/services_analytics/AnalyticsFixture.h"

namespace {

using analyticstest::AnalyticsTest;

// The service is started first, since an event for attribution would otherwise wait in the pending
// list and be missing from its file. Route 0 reaches both services, 1 attribution, 2 analytics; 3
// and the out-of-range -1 reach neither and must not fail.
TEST_F(AnalyticsTest, RoutesReachTheirServicesAndThreeReachesNone) {
    startAttribution();
    struct Case {
        int route;
        bool attribution, analytics;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // A name per route keeps the lookups below from finding the event of an earlier case.
        std::string name = "route_" + std::to_string(c.route);
        dot().sendEvent(name, static_cast<DottingType>(c.route), {{"level_ID", 3}});
        auto af = attributionEvents();
        // The file grows across the cases, so its last record may be an older one. For route 2 the
        // last record is still "route_1", and the name comparison turns that into "not sent".
        bool inAf = !af.empty() && af.back().first == name;
        EXPECT_EQ(inAf, c.attribution);
        if (inAf) {
            // Attribution receives its values as text, so the 3 arrives as "3". Analytics below
            // keeps the number.
            EXPECT_EQ(af.back().second, (nlohmann::json{{"level_ID", "3"}}));
        }
        // lastTracked() gives a null value when no event has that name.
        bool inTga = !lastTracked(name).is_null();
        EXPECT_EQ(inTga, c.analytics);
        if (inTga) {
            EXPECT_EQ(lastTracked(name).at("properties").at("level_ID"), 3);
        }
    }
}

// Follows the pending list through its whole life: events sent early are stored as JSON text, stay
// there while the delay runs, go out in their order of sending at the start, and the stored key is
// then removed.
TEST_F(AnalyticsTest, PendingAttributionEventsAreSentInOrderOnceTheServiceStarts) {
    dot().sendAf("sessions_3", {{"n", 3}, {"flag", true}});
    dot().sendAf("first_task_finish");
    EXPECT_TRUE(log_.contains("还未初始化"));
    nlohmann::json pending = nlohmann::json::parse(LocalStore::getString(DotManager::kPendingKey));
    // Values are already turned into text when stored, so true becomes "True". The pairs come in
    // key order, "flag" before "n", although the call named them the other way round. An event
    // without values keeps an empty list.
    EXPECT_EQ(pending, nlohmann::json::parse(R"([
        {"key": "sessions_3", "list": [{"key": "flag", "value": "True"}, {"key": "n", "value": "3"}]},
        {"key": "first_task_finish", "list": []}
    ])"));
    EXPECT_TRUE(attributionEvents().empty());

    placeAttribution();
    // Half of the 2.0 delay has gone by, so the third event still joins the list even though the
    // scene object exists.
    engine().step(1.0);
    dot().sendAf("still_waiting");
    EXPECT_TRUE(attributionEvents().empty());
    // The second half plus one frame passes the delay and triggers the sending.
    engine().step(1.0 + 1.0 / 60);

    EXPECT_EQ(attributionNames(), (std::vector<std::string>{"sessions_3", "first_task_finish", "still_waiting"}));
    EXPECT_EQ(attributionEvents()[0].second, (nlohmann::json{{"flag", "True"}, {"n", "3"}}));
    // The key is removed, not left as an empty list; a remaining key would mean that the events
    // could be sent again at the next start.
    EXPECT_FALSE(LocalStore::hasKey(DotManager::kPendingKey));
    // From now on events go straight through.
    dot().sendAf("direct");
    EXPECT_EQ(attributionNames().back(), "direct");
    EXPECT_FALSE(LocalStore::hasKey(DotManager::kPendingKey));
}

// Resetting the singletons and the engine clears what was held in memory. The second engine takes
// the same configuration and so the same data directory, which leaves the stored list as the one
// way the event can come through.
TEST_F(AnalyticsTest, PendingListSurvivesARestart) {
    dot().sendAf("before_restart");
    Singletons::resetAll();
    // The first engine must be gone before the second opens the same directory; the assignment
    // alone would build the new one first.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(makeConfig());
    engine().settings().set("attribution.start_delay", 0.5);
    placeAttribution();
    engine().step(0.5 + 1.0 / 60);
    EXPECT_EQ(attributionNames(), std::vector<std::string>{"before_restart"});
}

// Two threads adding to the pending list at the same moment lose nothing.
TEST_F(AnalyticsTest, TwoThreadsWritingThePendingListLoseNoRecord) {
    constexpr int kEach = 40;
    dot().sendAf("warm_up");  // the services exist before the threads race
    // The attribution service is never started here, so each call has to read, extend and write
    // back the same stored list. Without a lock around those steps, two threads could read the
    // same list and one would overwrite the other's record.
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < kEach; ++i) dot().sendAf(prefix + std::to_string(i));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    nlohmann::json pending = dot().pendingRecords();
    // The warm-up event plus 40 from each thread makes 81 records.
    ASSERT_EQ(pending.size(), 1u + 2 * kEach);
    std::vector<std::string> fromA, fromB;
    for (const auto& r : pending) {
        std::string key = r.at("key");
        // The first letter tells the writer. "warm_up" begins with neither letter and falls out of
        // both lists.
        if (key[0] == 'a') fromA.push_back(key);
        if (key[0] == 'b') fromB.push_back(key);
    }
    // How the two threads interleave is left open, but within one thread the order of sending must
    // hold.
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(fromA[i], "a" + std::to_string(i));
        EXPECT_EQ(fromB[i], "b" + std::to_string(i));
    }
}

TEST_F(AnalyticsTest, AMissingDictionaryReachesAttributionEmpty) {
    startAttribution();
    dot().sendAf("no_values");
    // The values are an empty object and not null, so a reader can look up keys without a special
    // case.
    EXPECT_EQ(attributionEvents().back(), (std::pair<std::string, nlohmann::json>{"no_values", nlohmann::json::object()}));
}

// Super properties are gathered again for each event. The money is changed between two events and
// both records are read afterwards: the first still shows 2.5, so the values were fixed when it
// was sent.
TEST_F(AnalyticsTest, SuperPropertiesAreThoseOfTheMomentOfEachEvent) {
    engine().settings().set("channel", "KUAISHOU");
    engine().settings().set("app.version", "1.2.3");
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    info.totalMoney = *Decimal::parse("1.23");
    // The two withdrawal fields get different numbers, 2 and 0.3, so that the check of
    // event_withdraw_count below can tell which one it is taken from: wdIndex.
    info.wdIndex = 2;
    info.withDrawCount = *Decimal::parse("0.3");
    UserNetData::Instance().saveUserInfo(info);
    ASSERT_TRUE(CommDataManager::Instance().setCurrentMoney(*Decimal::parse("2.50")));
    dot().sendEvent("first", DottingType::Tga);
    ASSERT_TRUE(CommDataManager::Instance().setCurrentMoney(*Decimal::parse("3.75")));
    dot().sendEvent("second", DottingType::Tga, {{"level_ID", 9}});

    nlohmann::json first = lastTracked("first").at("properties");
    nlohmann::json second = lastTracked("second").at("properties");
    EXPECT_DOUBLE_EQ(first.at("dollar_number").get<double>(), 2.5);
    // The red envelope amounts are the money times 10000: 2.50 gives 25000, 3.75 gives 37500, and
    // the total of 1.23 gives 12300. They are whole numbers, while dollar_number stays a fraction.
    EXPECT_EQ(first.at("event_red_envelope_profit"), 25000);
    EXPECT_DOUBLE_EQ(second.at("dollar_number").get<double>(), 3.75);
    EXPECT_EQ(second.at("event_red_envelope_profit"), 37500);
    // The event's own values sit beside the super properties in the same object.
    EXPECT_EQ(second.at("level_ID"), 9);
    EXPECT_EQ(first.at("event_red_envelope_total"), 12300);
    EXPECT_EQ(first.at("event_withdraw_count"), 2);
    EXPECT_EQ(first.at("channel"), "KUAISHOU");
    EXPECT_EQ(first.at("app_version"), "1.2.3");
    EXPECT_EQ(first.at("user_type"), "A");
    EXPECT_EQ(first.at("distinct_id"), analytics().distinctId());
    for (const char* key : {"device_id", "os_version", "regtime", "latest_logintime", "CurrentLevel_number",
                            "pass_level_count", "total_logindays"})
        EXPECT_TRUE(first.contains(key)) << key;
    // Nothing optional without its source.
    for (const char* key : {"Shumeng_DID", "af_status", "media_source", "openId", "unionId"})
        EXPECT_FALSE(first.contains(key)) << key;

    // These two sources, the host hook and the saved login, supply the optional properties that
    // were absent from the first event. The key is left out while its source is missing, not sent
    // empty.
    HostHooks::current().udd = [] { return std::string("udd-1"); };
    CommLoginResponse login;
    login.ID = 5;
    login.openid = "open-5";
    login.unionid = "union-5";
    CommHttpDataManager::Instance().saveUserInfo(login);
    dot().sendEvent("third", DottingType::Tga);
    nlohmann::json third = lastTracked("third").at("properties");
    EXPECT_EQ(third.at("Shumeng_DID"), "udd-1");
    EXPECT_EQ(third.at("openId"), "open-5");
    EXPECT_EQ(third.at("unionId"), "union-5");
    // user_type was "A" in the first event and is "B" after the login was saved, another sign that
    // nothing is cached from the earlier events.
    EXPECT_EQ(third.at("user_type"), "B");
}

// Before activation an event has no media_source at all; after it the property is present, and
// holds the marker for unknown when the service failed or named an empty source. The two events
// around the start show both states in one run.
TEST_F(AnalyticsTest, MediaSourceIsUnknownWithoutConversionDataOnceActivated) {
    struct Case {
        const char* name;
        const char* conversion;  // null: the service answers with a failure
        const char* mediaSource;
    } cases[] = {
        {"no conversion data", nullptr, "未知"},
        {"empty media source", R"({"af_status":"Non-organic","media_source":""})", "未知"},
        {"a media source", R"({"af_status":"Non-organic","media_source":"promo_net"})", "promo_net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Singletons::resetAll();
        // The engine is released before its successor is built, and the singletons before that, so
        // that nothing keeps a reference to the old one.
        engine_.reset();
        testsupport::TempDir fresh;  // a new install: not activated yet
        engine::EngineConfig config = makeConfig();
        config.dataDir = fresh.str();
        engine_ = std::make_unique<engine::Engine>(config);
        engine().settings().set("attribution.start_delay", 0.0);
        // A null case leaves the setting out, which makes the service answer with a failure.
        if (c.conversion) engine().settings().set("attribution.conversion_data", nlohmann::json::parse(c.conversion));
        dot().sendEvent("before", DottingType::Tga);
        placeAttribution();
        engine().step(2.0);
        dot().sendEvent("after", DottingType::Tga);
        EXPECT_FALSE(lastTracked("before").at("properties").contains("media_source"));
        nlohmann::json after = lastTracked("after").at("properties");
        EXPECT_EQ(after.at("media_source"), c.mediaSource);
        // af_status comes from the stored organic flag, not from the conversion data:
        // "Non-organic" data leaves that flag unchanged.
        EXPECT_EQ(after.at("af_status"), CommHttpDataManager::Instance().getOrganic());
        Singletons::resetAll();
        engine_.reset();  // before its directory goes
    }
}

// One ad callback makes two records, attribution first. The order is read from the manager's own
// record of sent events, since the two services write separate files that cannot show it.
TEST_F(AnalyticsTest, RevenueRecordGoesToAttributionThenAnalytics) {
    startAttribution();
    AdCallbackInfo info;
    info.placementId = "unit_rv";
    info.adFormat = "RewardedVideo";
    info.publisherRevenue = 0.05;
    info.networkFirmId = 2;
    info.networkPlacementId = "np-2";
    info.adsourceIndex = 1;
    info.ecpmPrecision = "exact";
    info.adsourceId = "src-2";
    info.showId = "show-9";
    info.segmentId = 4;
    // Clears the record, so that exactly the two sends of this call are counted below.
    dot().clearRecord();
    dot().sendILRD(info);
    auto sent = dot().sentEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].service, DotManager::Service::Attribution);
    EXPECT_EQ(sent[1].service, DotManager::Service::Analytics);
    // Every value is text here: the revenue appears twice as "0.05", the firm id 2 becomes the
    // network name "2", and the source index 1 the priority "1". Fields the callback left unset
    // are sent as empty strings, not dropped.
    EXPECT_EQ(attributionEvents().back().second, nlohmann::json::parse(R"({
        "adunit_id": "unit_rv", "adunit_name": "", "adunit_format": "RewardedVideo", "currency": "CNY",
        "publisher_revenue": "0.05", "af_revenue": "0.05", "network_name": "2", "network_placement_id": "np-2",
        "adgroup_name": "", "adgroup_type": "", "adgroup_priority": "1", "precision": "exact",
        "adgroup_id": "src-2", "id": "show-9", "segment_id": "4", "af_currency": "CNY"})"));
    nlohmann::json tga = lastTracked("Vantor_ilrd").at("properties");
    // The analytics copy keeps its types, so revenue can be summed there and the segment stays the
    // number 4.
    EXPECT_DOUBLE_EQ(tga.at("publisher_revenue").get<double>(), 0.05);
    EXPECT_EQ(tga.at("segment_id"), 4);
}

// The host supplies the splash record as JSON text. With no hook result the call sends nothing,
// which the first half checks while the service is already running, so a late start cannot be the
// cause.
TEST_F(AnalyticsTest, SplashRecordWhenTheHostHasOne) {
    startAttribution();
    dot().sendSplashEvent();
    EXPECT_TRUE(lastTracked("Vantor_ilrd").is_null());

    HostHooks::current().splashAdInfo = [] {
        return std::string(R"({"mPlacementId":"splash_1","mAdFormat":"Splash","mCurrency":"CNY","mPublisherRevenue":0.02,"mShowId":"s-1"})");
    };
    dot().sendSplashEvent();
    nlohmann::json tga = lastTracked("Vantor_ilrd").at("properties");
    EXPECT_EQ(tga.at("adunit_id"), "splash_1");
    // The JSON names neither precision, segment nor network placement. They are filled with
    // "publisher_defined", 0 and an empty string, so the record has the same fields as one from a
    // callback.
    EXPECT_EQ(tga.at("precision"), "publisher_defined");
    EXPECT_EQ(tga.at("segment_id"), 0);
    EXPECT_EQ(tga.at("network_placement_id"), "");
    auto af = attributionEvents().back();
    EXPECT_EQ(af.first, "Vantor_ilrd");
    EXPECT_EQ(af.second.at("publisher_revenue"), "0.02");
}

// Unlike sendAf(), this path does not use the pending list: a splash record sent before the start
// is logged and then lost to attribution.
TEST_F(AnalyticsTest, SplashRecordBeforeTheServiceStartsIsLoggedNotQueued) {
    HostHooks::current().splashAdInfo = [] { return std::string(R"({"mPlacementId":"splash_1"})"); };
    dot().sendSplashEvent();
    EXPECT_TRUE(log_.contains("splash revenue record not taken"));
    EXPECT_FALSE(LocalStore::hasKey(DotManager::kPendingKey));
}

// The order of calls matters here. The three property calls come before Login(), and timeEvent()
// has to come before the event of the same name, because it starts the clock that the event then
// reads.
TEST_F(AnalyticsTest, UserPropertiesLoginAndTheTimedLevelEvent) {
    startAttribution();
    dot().userSet("user_value", 0.9);
    dot().UserSetOnce("create_time", "2024-03-07 10:00:00");
    dot().addDebris(1.5);
    dot().Login("42");
    dot().timeEvent("Level_Finish");
    engine().step(12.0);
    dot().sendEvent("Level_Finish", DottingType::Tga, {{"Game_Finish_Type", 1}, {"level_ID", 4}});

    std::vector<nlohmann::json> userOps;
    for (const auto& r : analytics().file().read())
        if (r.at("type") != "track") userOps.push_back(r);
    // The comparison is exact, so it also shows that the operations before the login carry no
    // account_id.
    EXPECT_EQ(userOps, (std::vector<nlohmann::json>{
                           {{"type", "user_set"}, {"properties", {{"user_value", 0.9}}}},
                           {{"type", "user_setOnce"}, {"properties", {{"create_time", "2024-03-07 10:00:00"}}}},
                           {{"type", "user_add"}, {"properties", {{"phone_number", 1.5}}}},
                           {{"type", "login"}, {"account_id", "42"}},
                       }));
    nlohmann::json finish = lastTracked("Level_Finish");
    // The duration is the 12 seconds of engine time stepped between timeEvent() and the event; the
    // tolerance leaves room for frame steps.
    EXPECT_NEAR(finish.at("properties").at("#duration").get<double>(), 12.0, 0.05);
    EXPECT_EQ(finish.at("account_id"), "42");
    dot().sendAf("after_login");
    // The login reaches attribution as well, so later events there name the same player.
    EXPECT_EQ(attribution().file().read().back().at("customer_user_id"), "42");
}

// The second autoTrack() call must not report another start. The end is written when the engine is
// destroyed, with the 3 seconds stepped since the start as its duration.
TEST_F(AnalyticsTest, AutoTrackReportsAppStartAndEnd) {
    dot().autoTrack();
    dot().autoTrack();
    engine().step(3.0);
    // The path is copied now because the service that knows it goes away with the engine.
    std::string path = analytics().file().path().string();
    engine_.reset();
    // A new reader opens the file, since the service's own one no longer exists.
    JsonLinesFile file(path);
    std::vector<std::string> names;
    double duration = 0;
    for (const auto& r : file.read()) {
        names.push_back(r.at("event"));
        if (r.at("event") == "app_end") duration = r.at("properties").at("#duration");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"app_start", "app_end"}));
    EXPECT_NEAR(duration, 3.0, 0.05);
}

}  // namespace
