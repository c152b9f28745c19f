// The simulated SDK as a person meets it: the marked full-screen ad over everything, its
// countdown and close button, the thread callbacks come from, and the dispatchers in front of it.

#include "game/standins/ads/SimulatedAdSdk.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/TopVideoAd.h"
#include "game/services/ads/WrapRewardVideoAd.h"
#include "game/standins/ads/AdScreenView.h"
#include "tests/game/services_ads/AdFixture.h"

namespace {

using adtest::AdTest;
// One frame at 60 per second, added to a delay so that a step ends just after the callback is due
// instead of exactly on it.
constexpr double kFrame = 1.0 / 60;

// Records which rewarded callbacks arrive, and on which thread.
struct RecordingListener : RewardVideoListener {
    // Entry i of threads belongs to entry i of calls, because note() appends to both. There is no
    // lock here: the tests read the lists only after a step has returned.
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    bool lastFlag = false;
    void note(std::string what) {
        calls.push_back(std::move(what));
        threads.push_back(std::this_thread::get_id());
    }
    void onRewardVideoLoaded(const std::string&) override { note("loaded"); }
    void onRewardVideoLoadFailed(const std::string&, const AdError& e) override { note("failed " + e.code); }
    void onRewardVideoPlayStart(const std::string&, const AdCallbackInfo&) override { note("start"); }
    void onRewardVideoPlayEnd(const std::string&, const AdCallbackInfo&) override { note("end"); }
    void onRewardVideoPlayFailed(const std::string&, const AdError&, const AdCallbackInfo&) override { note("play failed"); }
    void onRewardVideoClosed(const std::string&, const AdCallbackInfo&, bool rewarded) override {
        lastFlag = rewarded;
        note(rewarded ? "close rewarded" : "close");
    }
    void onRewardVideoClicked(const std::string&, const AdCallbackInfo&) override { note("click"); }
    void onRewardVideoReward(const std::string&, const AdCallbackInfo&) override { note("reward"); }
};

// Each test starts with one rewarded video already loaded, which is why "loaded" heads every full
// list of calls expected below.
class PersonAtTheScreen : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        script().defaultShow = ShowOutcome{};  // the person decides
        sdk().setRewardVideoListener(&listener);
        // The fill is scripted before the load it answers, and the step then runs one frame past
        // its half second of latency.
        script().fill(0.5);
        sdk().loadRewardVideo(adtest::kReward, {});
        engine().step(0.5 + kFrame);
    }
    void TearDown() override {
        // The SDK holds a plain pointer to a member of this fixture, so it is cleared before the
        // base class tears the rest down.
        sdk().setRewardVideoListener(nullptr);
        AdTest::TearDown();
    }
    RecordingListener listener;
};

TEST_F(PersonAtTheScreen, CallbacksArriveOnTheSdkThreadAfterTheLatency) {
    ASSERT_EQ(listener.calls, std::vector<std::string>{"loaded"});
    EXPECT_EQ(listener.threads[0], sdk().sdkThreadId());
    EXPECT_NE(listener.threads[0], mainThread());
    EXPECT_TRUE(sdk().isRewardVideoReady(adtest::kReward));
}

TEST_F(PersonAtTheScreen, MarkedScreenCoversTheGameWithCountdownAndClose) {
    sdk().showRewardVideo(adtest::kReward, adloc::OpenRed);
    AdScreenView* view = sdk().screen();
    ASSERT_NE(view, nullptr);
    engine::Node* canvas = engine().findObject(SimulatedAdSdk::kCanvasName);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getComponent<engine::ui::Canvas>()->sortingOrder(), SimulatedAdSdk::kSortingOrder);
    auto* badge = view->node().get<engine::ui::Text>("AdBadge/Text");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "广告");
    engine().stepFrames(1);
    EXPECT_EQ(view->countdownText(), "3 秒后获得奖励");
    engine().step(1.5);
    EXPECT_EQ(view->countdownText(), "2 秒后获得奖励");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "start"}));
    engine().step(1.6);
    EXPECT_EQ(view->countdownText(), "已获得奖励");
    // The person closes it: the reward came at the end of the countdown, the close is flagged.
    view->closeButton()->press();
    // The press only starts the close; the frames let the remaining callbacks reach the listener.
    // From here on the view pointer must not be used, as the screen is gone.
    engine().stepFrames(2);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "start", "reward", "end", "close rewarded"}));
    EXPECT_EQ(sdk().screen(), nullptr);
    EXPECT_FALSE(sdk().isRewardVideoReady(adtest::kReward));
}

TEST_F(PersonAtTheScreen, ClosingBeforeTheEndEarnsNothing) {
    sdk().showRewardVideo(adtest::kReward, adloc::OpenRed);
    engine().step(1);
    sdk().screen()->closeButton()->press();
    // Runs far beyond the 3 second countdown, so a reward or an end still arriving after the early
    // close would show up in the list.
    engine().step(5);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "start", "close"}));
    EXPECT_FALSE(listener.lastFlag);
}

// Covers networks that confirm late. The video plays to its end, yet the close carries no reward
// flag, and the reward follows about half a second later. The first check comes after two frames,
// while the reward is still outstanding; the second comes after the delay has passed.
TEST_F(PersonAtTheScreen, ALateRewardFollowsTheUnflaggedClose) {
    ShowOutcome late;
    late.rewardAfterClose = true;
    // An outcome scripted this way applies to the next show, so it is queued before
    // showRewardVideo.
    script().show(late);
    sdk().showRewardVideo(adtest::kReward, adloc::OpenRed);
    engine().step(adtest::kVideoSeconds + 0.1);
    sdk().screen()->closeButton()->press();
    engine().stepFrames(2);
    EXPECT_EQ(listener.calls.back(), "close");
    engine().step(0.5 + kFrame);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "start", "end", "close", "reward"}));
}

TEST_F(PersonAtTheScreen, TappingTheAdReportsAClick) {
    sdk().showRewardVideo(adtest::kReward, adloc::OpenRed);
    sdk().screen()->node().get<engine::ui::Button>("Body")->press();
    engine().stepFrames(1);
    EXPECT_EQ(listener.calls.back(), "click");
}

TEST_F(PersonAtTheScreen, ShowingWhatIsNotLoadedFailsThePlay) {
    // No load was made for this unit, so no screen opens and the failure arrives as a callback on
    // the next frame, not as a result of the call.
    sdk().showRewardVideo("unit_nobody_loaded", adloc::OpenRed);
    engine().stepFrames(1);
    EXPECT_EQ(sdk().screen(), nullptr);
    EXPECT_EQ(listener.calls.back(), "play failed");
}

TEST_F(AdTest, InterstitialOffersItsCloseOnlyAfterTheCountdown) {
    // The empty outcome leaves the closing to the test; otherwise a scripted viewer could close
    // the ad before the button is checked.
    script().defaultShow = ShowOutcome{};
    script().fill(0);
    sdk().loadInterstitial(adtest::kInter);
    engine().stepFrames(1);
    sdk().showInterstitial(adtest::kInter, adloc::GiveUpRed);
    AdScreenView* view = sdk().screen();
    ASSERT_NE(view, nullptr);
    engine().stepFrames(1);
    EXPECT_FALSE(view->closeButton()->node().activeSelf());
    // close() obeys the same rule as the button: while the countdown runs it leaves the screen
    // open, so code cannot skip the wait either.
    view->close();  // no button yet: nothing happens
    engine().stepFrames(1);
    EXPECT_EQ(sdk().screen(), view);
    // One or two frames have already gone by, so a full countdown more is enough to bring up the
    // button.
    engine().step(adtest::kInterSeconds);
    EXPECT_TRUE(view->closeButton()->node().activeSelf());
    view->closeButton()->press();
    engine().stepFrames(1);
    EXPECT_EQ(sdk().screen(), nullptr);
}

// The dispatcher keeps one listener for each unit, and the first to register stays. A callback for
// the shared unit therefore reaches only the first wrapper, and one for a unit without a listener
// reaches neither.
TEST_F(AdTest, ASecondWrapperForAUnitIsIgnoredAndUnknownUnitsAreDropped) {
    ads();
    TopVideoAd first(adtest::kReward);
    TopVideoAd second(adtest::kReward);
    int firstLoads = 0, secondLoads = 0;
    first.setOnAdLoadSuccess([&](const std::string&) { ++firstLoads; });
    second.setOnAdLoadSuccess([&](const std::string&) { ++secondLoads; });
    EXPECT_TRUE(log_.contains("already has a listener"));
    // The dispatcher is called directly from the test, without the SDK thread or its latency, so
    // the counters can be read straight away without stepping the engine.
    WrapRewardVideoAd::Instance().onRewardVideoLoaded(adtest::kReward);
    WrapRewardVideoAd::Instance().onRewardVideoLoaded("unit_unknown");
    EXPECT_EQ(firstLoads, 1);
    EXPECT_EQ(secondLoads, 0);
}

}  // namespace
