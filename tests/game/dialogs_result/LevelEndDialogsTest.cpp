// The result dialogs on a real level scene: reached by play, and their buttons moving the flow.

#include "engine/anim/SkeletonAnimation.h"
#include "engine/ui/Image.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/CommDataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/services/DotManager.h"
#include "protocol/Decimal.h"
#include "tests/game/dialogs_result/ResultFixture.h"

namespace resulttest {
namespace {

using LevelEndDialogs = ResultTest;

// Analytics events of that name sent so far, with their properties.
std::vector<nlohmann::json> Sent(const std::string& name) {
    // Keeps the order of sending and one entry per event, so comparing the whole vector checks the
    // number of events as well as their properties. The same name sent to another service is left
    // out.
    std::vector<nlohmann::json> out;
    for (const auto& e : DotManager::Instance().sentEvents())
        if (e.name == name && e.service == DotManager::Service::Analytics) out.push_back(e.properties);
    return out;
}

TEST_F(LevelEndDialogs, AWonLevelShowsLevelUpBuildsTheNextLevelAndClosesWithTheAnimation) {
    Enter(1, 1);
    ASSERT_TRUE(PlayToEnd());
    PanelBase* up = WaitFor(PanelName::Panel_Level_Up);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(gm().gModel.Level, 1) << "the next level waits behind the dialog";
    const int pass = UserNetData::Instance().getUserNetInfo().passLevel;
    EXPECT_EQ(TextOf(*up, "LevelTv"), "第" + std::to_string(pass) + "关");
    EXPECT_TRUE(Part(*up, "LevelTv").activeSelf());
    EXPECT_EQ(DataConstant::NUMBER_LEVEL_PASS, 1);
    EXPECT_TRUE(log_.contains("level_up")) << "the sound is asked for";

    struct Listener : IMsgReceiver {
        int heard = 0;
    } listener;
    // Registered only once the dialog is open, so the count covers what is sent from here on, and
    // exactly one message is expected by the time the dialog has closed.
    MsgDispatcher::RegisterMsg(&listener, msg::EventShowAnimation, {&listener, [&listener](const ParamList&) { ++listener.heard; }});

    // Just past the delay: level 2 is already built while the dialog is still open on top of it,
    // so building and closing are two separate steps.
    engine().step(Panel_Level_Up::kNextLevelDelay + 0.05);
    EXPECT_EQ(gm().gModel.Level, 2);
    ASSERT_NE(Open(PanelName::Panel_Level_Up), nullptr) << "the animation still plays";

    // Stepped frame by frame with a limit of five seconds of game time, so an animation that never
    // ends fails the next check instead of hanging the test.
    const double until = engine().time() + 5;
    while (Open(PanelName::Panel_Level_Up) && engine().time() < until) engine().stepFrames(1);
    EXPECT_EQ(Open(PanelName::Panel_Level_Up), nullptr);
    EXPECT_TRUE(log_.contains("xxx>>>>结束"));
    EXPECT_EQ(listener.heard, 1);
    EXPECT_TRUE(log_.contains("(Panel_Level_Up) 开始发送 event_show_animation"));
    EXPECT_FALSE(log_.contains("null 开始发送")) << "the dialog names itself as the sender";
    EXPECT_EQ(gm().gModel.Level, 2) << "the next level is built once";
    MsgDispatcher::CancelLogicMsg(&listener, msg::EventShowAnimation, true);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty());
}

TEST_F(LevelEndDialogs, ClosingLevelUpAtOnceStillBuildsTheNextLevelOnce) {
    Enter(1, 1);
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    // Saved before the dialog is queued, so that it opens on a pass count of 0.
    info.passLevel = 0;
    UserNetData::Instance().saveUserInfo(info);
    PM::Instance().appendPanel(PanelName::Panel_Level_Up, {0});
    PanelBase* up = WaitFor(PanelName::Panel_Level_Up);
    ASSERT_NE(up, nullptr);
    EXPECT_FALSE(Part(*up, "LevelTv").activeSelf()) << "a pass count of 0 is not shown";
    // Click calls the panel's OnClick directly, with no pointer input or frame in between, so the
    // checks below see what the click did at once.
    Click(*up, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Level_Up), nullptr);
    EXPECT_EQ(gm().gModel.Level, 2);
    // Gives a delayed build time to run after the early close. Level 3 here would mean the next
    // level was built twice.
    engine().step(1);
    EXPECT_EQ(gm().gModel.Level, 2);
}

TEST_F(LevelEndDialogs, ClosingLevelUpQueuesTheSignInWhichIsLoggedAndPassedOver) {
    Enter(1, 1);
    // Queued directly with level 1 just entered, so the level flow has to move on from the close
    // alone.
    PM::Instance().appendPanel(PanelName::Panel_Level_Up, {3});
    PanelBase* up = WaitFor(PanelName::Panel_Level_Up);
    ASSERT_NE(up, nullptr);
    Click(*up, "Btn_Close");
    EXPECT_TRUE(log_.contains("Panel_Signin"));
    engine().stepFrames(2);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty()) << "a dialog not built yet does not block the queue";
    EXPECT_EQ(gm().gModel.Level, 2);
    EXPECT_FALSE(gm().levelEnd);
}

TEST_F(LevelEndDialogs, AShopsLastLevelShowsWinAndCloseGoesToTheNextShop) {
    const ShopConfig* shop = ShopConfig::Get(1);
    ASSERT_NE(shop, nullptr);
    // Levels count from 1, so the size of the list is also the number of the last level.
    const int last = int(shop->levelCount.size());
    // Set before the dialog opens; 12.5 has to come out with two decimals, as 12.50.
    CommDataManager::Instance().setCurrentMoney(*Decimal::parse("12.5"));
    Enter(1, last);
    // Read before playing, while levelCon still belongs to the level whose customers the dialog
    // reports.
    const int target = gm().match()->levelCon.clientNum;
    ASSERT_TRUE(PlayToEnd());
    PanelBase* win = WaitFor(PanelName::Panel_Win);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(TextOf(*win, "People"), std::to_string(target) + "人");
    EXPECT_EQ(TextOf(*win, "Money"), "12.50<size=42>元</size>");
    EXPECT_TRUE(Part(*win, "Btn_wd").activeSelf());
    // The value may differ from run to run, so only its range is fixed. stoi stops at the percent
    // sign, turning "97%" into 97, and the last check rebuilds the text to prove that nothing else
    // stands in it.
    const int satisfaction = std::stoi(TextOf(*win, "Satisfaction"));
    EXPECT_GE(satisfaction, 95);
    EXPECT_LE(satisfaction, 99);
    EXPECT_EQ(TextOf(*win, "Satisfaction"), std::to_string(satisfaction) + "%");

    Click(*win, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Win), nullptr);
    engine().stepFrames(2);
    // The last level of shop 1 is done, so the flow leaves the shop and starts at level 1 of
    // another one.
    EXPECT_NE(gm().gModel.shopId, 1);
    EXPECT_EQ(gm().gModel.Level, 1);
}

TEST_F(LevelEndDialogs, WinWithAdsOffShowsNoBalanceAndNoWithdrawButton) {
    // A balance other than zero, so that the 0.00 below shows it is held back and not merely
    // empty.
    CommDataManager::Instance().setCurrentMoney(*Decimal::parse("3.2"));
    AdsOff();
    Enter(1, 1);
    PM::Instance().appendPanel(PanelName::Panel_Win, {7});
    PanelBase* win = WaitFor(PanelName::Panel_Win);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(TextOf(*win, "Money"), "0.00<size=42>元</size>");
    EXPECT_FALSE(Part(*win, "Btn_wd").activeSelf());
    EXPECT_EQ(TextOf(*win, "People"), "7人");
}

TEST_F(LevelEndDialogs, WinCloseWaitsForAReadyInterstitialThenMovesOn) {
    // The ad is requested before the level starts, and the frames let the simulated SDK answer.
    // The assert makes sure an interstitial is ready, or the test would only repeat the plain
    // close.
    AdManager::Instance().cacheAd();
    engine().stepFrames(3);
    ASSERT_TRUE(AdManager::Instance().hasNewInterAd());
    const ShopConfig* shop = ShopConfig::Get(1);
    // Entered at the shop's last level, so that moving on shows up as a changed shopId.
    Enter(1, int(shop->levelCount.size()));
    PM::Instance().appendPanel(PanelName::Panel_Win, {5});
    PanelBase* win = WaitFor(PanelName::Panel_Win);
    ASSERT_NE(win, nullptr);
    Click(*win, "Btn_Close");
    engine().step(adtest::kInterSeconds / 2);
    EXPECT_NE(Open(PanelName::Panel_Win), nullptr) << "the dialog waits for the interstitial";
    EXPECT_EQ(gm().gModel.shopId, 1);
    // Together with the half above this is one and a half times the ad's length plus a second,
    // well past its end.
    engine().step(adtest::kInterSeconds + 1);
    EXPECT_EQ(Open(PanelName::Panel_Win), nullptr);
    EXPECT_NE(gm().gModel.shopId, 1);
}

TEST_F(LevelEndDialogs, WithdrawButtonMovesOnAndAsksForTheWithdrawDialog) {
    Enter(1, int(ShopConfig::Get(1)->levelCount.size()));
    PM::Instance().appendPanel(PanelName::Panel_Win, {5});
    PanelBase* win = WaitFor(PanelName::Panel_Win);
    ASSERT_NE(win, nullptr);
    Click(*win, "Btn_wd");
    EXPECT_EQ(Open(PanelName::Panel_Win), nullptr);
    EXPECT_NE(gm().gModel.shopId, 1);
    EXPECT_TRUE(log_.contains("Panel_WithDraw")) << "the missing dialog is logged by name";
}

class FailDialogs : public ResultTest {
protected:
    // A level played to its last move with orders left; returns the open fail dialog.
    PanelBase* Lose() {
        Enter(1, 3);
        // Set after Enter, because starting a level gives MaxSteps its value from the level's
        // configuration and would overwrite the 1.
        ControlCustomer::Ins()->MaxSteps = 1;
        ControlCustomer::Ins()->Levelok = 99;
        if (!PlayToEnd(60)) return nullptr;
        return WaitFor(PanelName::Panel_Fail);
    }
    int Moves() { return ControlCustomer::Ins()->MaxSteps; }
    // With no video to watch the revive happens on the click.
    void ReviveAtOnce() {
        // An ASSERT needs a void function and leaves only this helper, which is why the checks all
        // sit here and the callers do nothing after it.
        PanelBase* fail = Lose();
        ASSERT_NE(fail, nullptr);
        // Taken before the click, so the check measures exactly what the revive adds, reviveStep,
        // whatever count the loss left.
        const int moves = Moves();
        Click(*fail, "Btn_Continue");
        EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
        EXPECT_EQ(Moves(), moves + gm().match()->levelCon.reviveStep);
        EXPECT_FALSE(gm().levelEnd);
        EXPECT_EQ(sdk().screen(), nullptr) << "no video plays";
    }
};

TEST_F(FailDialogs, ALossCountsDownTenSecondsToTheGiveUpDialogThenReplays) {
    CommDataManager::Instance().setCurrentMoney(*Decimal::parse("0.3"));
    PanelBase* fail = Lose();
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(TextOf(*fail, "FailTime"), "10s");
    // The three steps add up to the full ten seconds: 10 - 1 = 9, 9 - 8 = 1, and the last second
    // closes this dialog and opens the give-up dialog.
    engine().step(1.0);
    EXPECT_EQ(TextOf(*fail, "FailTime"), "9s");
    engine().step(8.0);
    EXPECT_EQ(TextOf(*fail, "FailTime"), "1s");
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr);
    engine().step(1.0);
    EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
    PanelBase* complete = Open(PanelName::Panel_Complete);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(TextOf(*complete, "Money"), "0.30<size=36>元</size>");
    const int levelId = gm().LevelId();
    EXPECT_EQ(Sent("fail_dialog_show"), (std::vector<nlohmann::json>{{{"level_ID", levelId}}}));

    auto* glow = Part(*complete, "ImgAnim").getComponent<engine::ui::Image>();
    ASSERT_NE(glow, nullptr);
    // Ten frames at 0.01 take the alpha from 1 to 0.9, and the tolerance of 0.015 allows for one
    // frame more or less.
    engine().stepFrames(10);
    EXPECT_NEAR(glow->color().a, 0.9f, 0.015f) << "fades 0.01 a frame";
    // 130 frames in all, more than the 100 a full fade takes, so the alpha must stop at 0 and not
    // run below it.
    engine().stepFrames(120);
    EXPECT_FLOAT_EQ(glow->color().a, 0.f);

    // Kept before the click to show that giving up replays the same level and doesn't move on.
    const int level = gm().gModel.Level;
    Click(*complete, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr);
    engine().stepFrames(2);
    EXPECT_FALSE(gm().levelEnd);
    EXPECT_EQ(gm().gModel.Level, level);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty());
}

TEST_F(FailDialogs, GiveUpButtonOpensTheGiveUpDialogAtOnce) {
    PanelBase* fail = Lose();
    ASSERT_NE(fail, nullptr);
    Click(*fail, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
    EXPECT_NE(Open(PanelName::Panel_Complete), nullptr);
    // Longer than the ten-second countdown, so a timer that outlived the fail dialog would have
    // fired by now.
    engine().step(12);
    EXPECT_NE(Open(PanelName::Panel_Complete), nullptr) << "the old countdown is gone with its dialog";
}

TEST_F(FailDialogs, ReviveBehindARewardedVideoAddsTheReviveMoves) {
    // A video has to be ready before the loss, since the revive click depends on what is loaded at
    // that moment.
    AdManager::Instance().cacheAd();
    engine().stepFrames(3);
    ASSERT_TRUE(AdManager::Instance().hasRewardAd());
    PanelBase* fail = Lose();
    ASSERT_NE(fail, nullptr);
    const int moves = Moves();
    Click(*fail, "Btn_Continue");
    EXPECT_EQ(Sent("revive_dialog_revive_click"), (std::vector<nlohmann::json>{{{"level_ID", gm().LevelId()}}}));
    engine().step(adtest::kVideoSeconds / 2);
    EXPECT_NE(Open(PanelName::Panel_Fail), nullptr) << "the video plays";
    EXPECT_EQ(Moves(), moves);
    // Runs to the video's end and at least twelve seconds beyond it, so a countdown still running
    // behind the video would have opened the give-up dialog.
    engine().step(adtest::kVideoSeconds + 12);
    EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr) << "the countdown stopped for the video";
    EXPECT_EQ(Moves(), moves + gm().match()->levelCon.reviveStep);
    EXPECT_FALSE(gm().levelEnd);
    EXPECT_TRUE(gm().canOperate);
}

TEST_F(FailDialogs, ReviveWithoutAReadyVideoShowsTheToastAndKeepsTheDialog) {
    // The ad requests go unanswered, so no video becomes ready; the assert below confirms this
    // before the click.
    script().noAnswer().noAnswer().noAnswer().noAnswer().noAnswer();
    PanelBase* fail = Lose();
    ASSERT_NE(fail, nullptr);
    ASSERT_FALSE(AdManager::Instance().hasRewardAd());
    Click(*fail, "Btn_Continue");
    EXPECT_TRUE(log_.contains(Panel_Fail::kNoVideoToast));
    EXPECT_NE(Open(PanelName::Panel_Fail), nullptr);
    EXPECT_TRUE(gm().levelEnd);
}

TEST_F(FailDialogs, ReviveWithAdsOffForTheChannelNeedsNoVideo) {
    AdsOff();
    ReviveAtOnce();
}

TEST_F(FailDialogs, ReviveWithAdsHiddenByTheConfigurationNeedsNoVideo) {
    // A second way to switch ads off: the ad_show flag, where AdsOff blocks the channel and
    // version. Both must lead to the same free revive.
    CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    config.ad_show = false;
    CommHttpDataManager::Instance().saveCommConfig(config);
    ReviveAtOnce();
}

}  // namespace
}  // namespace resulttest
