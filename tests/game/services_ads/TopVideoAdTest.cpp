// The rewarded video end to end: loads and the lost-load rule, the close's thread and moment
// against the reward order, the reward bookkeeping, uuId from load to show, the show's events.

#include "game/services/ads/TopVideoAd.h"

#include <gtest/gtest.h>

#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/UserNetData.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/HostHooks.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/AdUnitId.h"
#include "game/services/ads/ThreadManager.h"
#include "game/standins/ads/AdScreenView.h"
#include "tests/game/services_ads/AdFixture.h"

namespace {

using adtest::AdTest;
using adtest::kReward;
using Viewer = ShowOutcome::Viewer;

// Added to a latency so that the step ends after the answer is due.
constexpr double kFrame = 1.0 / 60;

class RewardedVideo : public AdTest {
protected:
    // A filled video, ready to show.
    AdManager& readyManager(double latency = 1.0) {
        // The query is what starts the load, so the fill has to be scripted before it. It answers
        // false the first time because the load has only just begun, and true once the latency and
        // one more frame have passed.
        AdManager& m = ads();
        script().fill(latency);
        EXPECT_FALSE(m.hasRewardAd());
        engine().step(latency + kFrame);
        EXPECT_TRUE(m.hasRewardAd());
        return m;
    }

    // What the close found when it ran.
    struct CloseSeen {
        // These values are copied while the close runs. Read after the steps, they would show that
        // the bookkeeping happened but not that it came before the close.
        int calls = 0;
        bool onMain = false;
        std::string unit;
        double lastEcpm = 0;
        std::string wdUuId;
        int rvCount = 0;
        int serverRvCalls = 0;
        int adCount = 0;
    };
    // The action keeps a reference to seen, so the caller's object must outlive the show it is
    // passed to.
    AdWrap::UnitAction recorder(CloseSeen& seen) {
        return [this, &seen](const std::string& unit) {
            ++seen.calls;
            seen.onMain = onMainThread();
            seen.unit = unit;
            seen.lastEcpm = WithDrawManager::Instance().lastEcpm;
            seen.wdUuId = WithDrawManager::Instance().uuId;
            seen.rvCount = CommDataManager::Instance().getRvCount();
            seen.serverRvCalls = CommHttpManager::Instance().rvCountCalls();
            seen.adCount = UserNetData::Instance().getUserNetInfo().adCount;
        };
    }
};

// Each case plays one whole show through the SDK. The reward releases the close whether it comes
// before or after it, and a viewer who leaves early gets neither a close callback nor a count on
// the server.
TEST_F(RewardedVideo, CloseRunsOnceOnTheMainThreadAfterTheRewardBookkeeping) {
    struct Case {
        const char* name;
        Viewer viewer;
        bool rewardAfterClose;
        int closes;
        std::string closeLog;  // what the wrapper saw of the SDK's reward flag
    } cases[] = {
        {"reward then close", Viewer::WatchesToEnd, false, 1, "closed " + AdUnitId::Fingerprint(kReward) + " rewarded"},
        {"close without the flag, then the reward", Viewer::WatchesToEnd, true, 1, "closed " + AdUnitId::Fingerprint(kReward) + " without reward flag"},
        {"closed before the end, no reward", Viewer::ClosesAtOnce, false, 0, "closed " + AdUnitId::Fingerprint(kReward) + " without reward flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start for each case lets the server call count begin at 0, which is why exactly
        // 1 is expected below while the stored counters are compared with their earlier values.
        restartWithSurface(1080, 1920);
        AdManager& m = readyManager();
        // Taken before the show, because the next load after it brings a new id.
        std::string uuid = m.rewardAd()->uuId();
        std::thread::id rewardThread;
        // The reward callback is noted separately because it stays on the SDK's thread, while the
        // close is handed over to the main thread.
        m.rewardAd()->setOnAdLoadReward([&](const std::string&) { rewardThread = std::this_thread::get_id(); });
        ShowOutcome show = ScriptedAdOutcomes::watchedToEnd();
        show.viewer = c.viewer;
        show.rewardAfterClose = c.rewardAfterClose;
        // Any value would do as long as it can be recognised: the close must find this same figure
        // in lastEcpm.
        show.revenue = 0.125;
        script().show(show);
        // The cases share one data directory, so the stored counters carry over.
        int rvBefore = CommDataManager::Instance().getRvCount();
        int adsBefore = UserNetData::Instance().getUserNetInfo().adCount;
        CloseSeen seen;
        m.showRewardAd(recorder(seen), adloc::OpenRed);
        // Past the countdown, the late reward's delay and a few frames more.
        engine().step(adtest::kVideoSeconds + 1.0);
        engine().stepFrames(5);

        EXPECT_EQ(seen.calls, c.closes);
        EXPECT_TRUE(log_.contains(c.closeLog));
        // With no close the recorder never ran and its fields hold only their defaults, so just
        // the missing server call can be checked.
        if (c.closes == 0) {
            EXPECT_EQ(CommHttpManager::Instance().rvCountCalls(), 0);
            continue;
        }
        EXPECT_TRUE(seen.onMain);
        EXPECT_EQ(seen.unit, kReward);
        EXPECT_DOUBLE_EQ(seen.lastEcpm, 0.125);
        EXPECT_EQ(seen.wdUuId, uuid);
        // Both stored counters have gone up by one, and the server call has been made, by the time
        // the close runs.
        EXPECT_EQ(seen.rvCount, rvBefore + 1);
        EXPECT_EQ(seen.serverRvCalls, 1);
        EXPECT_EQ(seen.adCount, adsBefore + 1);
        EXPECT_EQ(rewardThread, sdk().sdkThreadId());
        EXPECT_NE(rewardThread, mainThread());
    }
}

// The wrapper's own rule, driven event by event on the main thread (where a close runs at once).
TEST_F(RewardedVideo, RewardAndCloseInAnyOrderReleaseTheCloseAtMostOnce) {
    // A flagged close is released on its own, and a reward after it must not release it again. An
    // unflagged close waits for the reward, or goes through at once if the reward has already
    // come. Without any reward it stays held.
    enum Ev { Reward, CloseFlagged, CloseUnflagged };
    struct Case {
        const char* name;
        std::vector<Ev> events;
        int closes;
    } cases[] = {
        {"reward, flagged close", {Reward, CloseFlagged}, 1},
        {"unflagged close, reward", {CloseUnflagged, Reward}, 1},
        {"flagged close, late reward", {CloseFlagged, Reward}, 1},
        {"reward, unflagged close", {Reward, CloseUnflagged}, 1},
        {"unflagged close only", {CloseUnflagged}, 0},
        {"flagged close only", {CloseFlagged}, 1},
    };
    AdManager& m = readyManager();
    TopVideoAd& ad = *m.rewardAd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int closes = 0;
        // Replaces the previous case's callback, which refers to a counter that no longer exists.
        ad.setOnAdLoadClose([&](const std::string&) { ++closes; });
        AdCallbackInfo info;
        // All cases drive the same wrapper, so each one opens with a play start, as a new show
        // does. The close held back by "unflagged close only" must not be counted in the case
        // after it.
        ad.onRewardVideoPlayStart(kReward, info);
        for (Ev e : c.events) {
            if (e == Reward) ad.onRewardVideoReward(kReward, info);
            else ad.onRewardVideoClosed(kReward, info, e == CloseFlagged);
        }
        EXPECT_EQ(closes, c.closes);
    }
}

// Queries may come at any rate without flooding the network: while a load is pending they start no
// other. After 300 seconds without an answer the load counts as lost, and the next query starts a
// second one.
TEST_F(RewardedVideo, OnePendingLoadWithinThreeHundredSecondsThenANewOne) {
    AdManager& m = ads();
    // One lost answer for each of the two loads the test expects.
    script().noAnswer().noAnswer();
    EXPECT_FALSE(m.hasRewardAd());
    EXPECT_FALSE(m.hasRewardAd());
    engine().step(299);
    EXPECT_FALSE(m.hasRewardAd());
    EXPECT_EQ(sdk().loadCount(kReward), 1);
    // Brings the total to 300 seconds and one frame, just past the limit that still held at 299.
    engine().step(1.0 + kFrame);
    EXPECT_FALSE(m.hasRewardAd());
    EXPECT_EQ(sdk().loadCount(kReward), 2);
    EXPECT_TRUE(m.rewardAd()->isLoading());
}

TEST_F(RewardedVideo, FailedLoadClearsLoadingSoTheNextQueryRetries) {
    AdManager& m = ads();
    std::string error;
    script().fail("3001", "no fill", 0.5);
    EXPECT_FALSE(m.hasRewardAd());
    // Set after the query has started the load, but in time, since the scripted failure takes half
    // a second to arrive.
    m.rewardAd()->setOnAdLoadError([&](const std::string&, const std::string& code, const std::string&) { error = code; });
    engine().step(0.5 + kFrame);
    EXPECT_EQ(error, "3001");
    EXPECT_FALSE(m.rewardAd()->isLoading());
    // A failure does not wait out the 300 seconds: the very next query loads again, which makes
    // the count 2.
    EXPECT_FALSE(m.hasRewardAd());
    EXPECT_EQ(sdk().loadCount(kReward), 2);
    bool failedEvent = false;
    for (const auto& e : DotManager::Instance().sentEvents())
        failedEvent |= e.name == "ad_rv_fill_failed" && e.service == DotManager::Service::Analytics;
    EXPECT_TRUE(failedEvent);
}

// The uuId is what ties a load to its payout: it goes out with the load request and must be the
// one the withdraw manager holds when the close runs. Only the load after the show may bring a new
// one.
TEST_F(RewardedVideo, UuIdStaysFromLoadToShowAndIsNewForTheNextLoad) {
    AdManager& m = readyManager(0);
    auto first = sdk().loadRequests().at(0).extras;
    std::string u1 = m.rewardAd()->uuId();
    ASSERT_EQ(u1.size(), 32u);
    EXPECT_EQ(u1.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first.at("extraData"), u1);
    // The user part in front of the id is the same "101" that is sent as thirdUserId, whereas
    // UserId is "0" because nobody has logged in.
    EXPECT_EQ(first.at("UserExtraData"), "101_" + u1);
    EXPECT_EQ(first.at("thirdUserId"), "101");
    EXPECT_EQ(first.at("UserId"), "0");

    // Loading again while the ad is ready keeps its id: it is still the one the server will see.
    m.rewardAd()->loadAd();
    EXPECT_EQ(sdk().loadRequests().back().extras.at("extraData"), u1);
    engine().stepFrames(1);

    std::string paidFor;
    // Reads the withdraw manager inside the close, the moment at which the game would use the id.
    m.showRewardAd([&](const std::string&) { paidFor = WithDrawManager::Instance().uuId; }, adloc::OpenRed);
    engine().step(adtest::kVideoSeconds + 0.5);
    EXPECT_EQ(paidFor, u1);

    // The shown video is used up, so this query answers false and starts the next load, whose
    // request is then the last in the list.
    EXPECT_FALSE(m.hasRewardAd());
    std::string u2 = sdk().loadRequests().back().extras.at("extraData");
    EXPECT_EQ(u2.size(), 32u);
    EXPECT_NE(u2, u1);
    EXPECT_EQ(m.rewardAd()->uuId(), u2);
}

TEST_F(RewardedVideo, AVideoLoadedBeforeTheLoginIsLoadedAgainForTheLoggedInPlayer) {
    // Loaded while no one was logged in: the network would confirm its reward to user 0.
    AdManager& m = readyManager(0);
    const std::string before = m.rewardAd()->uuId();
    ASSERT_EQ(sdk().loadRequests().back().extras.at("UserId"), "0");

    CommLoginResponse user = CommHttpDataManager::Instance().getUserInfo();
    user.ID = 1000;
    CommHttpDataManager::Instance().saveUserInfo(user);
    // The video is loaded, yet the query turns it down because it was requested for user 0, and
    // the same call starts a load for user 1000.
    EXPECT_FALSE(m.hasRewardAd()) << "not offered under the old user id";
    const auto again = sdk().loadRequests().back().extras;
    EXPECT_EQ(again.at("UserId"), "1000");
    EXPECT_NE(again.at("extraData"), before) << "a new impression for the new load";
    // No latency is scripted for this load, and one frame is enough for its answer.
    engine().stepFrames(1);
    EXPECT_TRUE(m.hasRewardAd());

    // A load still on its way when the login lands is not waited for either.
    script().fill(5.0);
    user.ID = 1001;
    CommHttpDataManager::Instance().saveUserInfo(user);
    m.rewardAd()->loadAd();
    // Counted after the load for user 1001, so the one extra load expected below is the one for
    // user 1002. The 300 second rule does not hold it back, because the pending load belongs to
    // another user.
    const int loads = sdk().loadCount(kReward);
    user.ID = 1002;
    CommHttpDataManager::Instance().saveUserInfo(user);
    m.rewardAd()->loadAd();
    EXPECT_EQ(sdk().loadCount(kReward), loads + 1);
    EXPECT_EQ(sdk().loadRequests().back().extras.at("UserId"), "1002");
}

TEST_F(RewardedVideo, ShowReportsItsLocationAndTheRewardItsRevenue) {
    AdManager& m = readyManager(0);
    // Cleared after the video is ready, so the events of the load do not appear in the list
    // compared below.
    DotManager::Instance().clearRecord();
    m.showRewardAd(nullptr, adloc::SigninBig);
    engine().step(adtest::kVideoSeconds + 0.5);

    using S = DotManager::Service;
    std::vector<std::pair<std::string, S>> ads;
    nlohmann::json rvShow, ilrd;
    for (const auto& e : DotManager::Instance().sentEvents()) {
        // rfind with position 0 is a prefix test, so the list holds the ad events and the revenue
        // record in the order they were sent. The show and the revenue each go to attribution
        // first and then to analytics, while ad_count goes to analytics alone.
        if (e.name.rfind("ad_", 0) == 0 || e.name == "Vantor_ilrd") ads.emplace_back(e.name, e.service);
        if (e.name == "ad_rv_show" && e.service == S::Analytics) rvShow = e.properties;
        if (e.name == "Vantor_ilrd" && e.service == S::Analytics) ilrd = e.properties;
    }
    std::vector<std::pair<std::string, S>> expected = {
        {"ad_rv_show", S::Attribution}, {"ad_rv_show", S::Analytics}, {"ad_count", S::Analytics},
        {"Vantor_ilrd", S::Attribution}, {"Vantor_ilrd", S::Analytics},
    };
    EXPECT_EQ(ads, expected);
    EXPECT_EQ(rvShow, (nlohmann::json{{"rv_location", "signin_big"}}));
    EXPECT_EQ(ilrd.at("adunit_id"), kReward);
    EXPECT_EQ(ilrd.at("adunit_format"), "RewardedVideo");
    // The test scripts no outcome for this show, so the amount is the default outcome's revenue.
    EXPECT_DOUBLE_EQ(ilrd.at("publisher_revenue").get<double>(), 0.05);
    EXPECT_EQ(ilrd.at("af_revenue"), ilrd.at("publisher_revenue"));
    EXPECT_EQ(ilrd.at("af_currency"), "CNY");
}

TEST_F(RewardedVideo, SwitchedOffOrNotReadyShowsAToastInstead) {
    AdManager& m = ads();
    std::vector<std::string> closes, toasts;
    auto close = [&](const std::string& unit) { closes.push_back(unit); };
    // The hook refers to the local list, so it is only good for shows made within this test.
    HostHooks::current().showToast = [&](const std::string& text) { toasts.push_back(text); };

    // Nothing is loaded yet: the player gets the network toast, the close is not called, and the
    // attempt itself starts a load.
    m.showRewardAd(close, adloc::OpenRed);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(toasts, std::vector<std::string>{"网络异常"});
    EXPECT_EQ(sdk().loadCount(kReward), 1);

    // No frame has passed, so the video is still not ready; the different toast shows that the
    // switch is looked at before readiness. Here the close does run, with an empty unit, so the
    // caller's flow goes on without an ad.
    m.showAd = false;
    m.showRewardAd(close, adloc::OpenRed);
    EXPECT_EQ(closes, std::vector<std::string>{""});
    EXPECT_EQ(toasts, (std::vector<std::string>{"网络异常", "不要太着急"}));
    EXPECT_EQ(sdk().screen(), nullptr);
}

TEST_F(RewardedVideo, PlayFailureSendsItsEventAndNeverCloses) {
    AdManager& m = readyManager(0);
    ShowOutcome show;
    show.showFails = true;
    script().show(show);
    int closes = 0;
    DotManager::Instance().clearRecord();
    m.showRewardAd([&](const std::string&) { ++closes; }, adloc::OpenRed);
    // Steps past the time a normal show would need, so a close that came late would still be
    // counted.
    engine().step(adtest::kVideoSeconds + 1);
    EXPECT_EQ(closes, 0);
    std::vector<DotManager::Service> routes;
    for (const auto& e : DotManager::Instance().sentEvents())
        if (e.name == "ad_rv_show_failed") routes.push_back(e.service);
    // The failure is sent once to each service, attribution first.
    EXPECT_EQ(routes, (std::vector<DotManager::Service>{DotManager::Service::Attribution, DotManager::Service::Analytics}));
}

}  // namespace
