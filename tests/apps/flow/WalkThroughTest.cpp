// The player's way through the whole game, from a fresh install to the shop, its levels and
// dialogs, as the program runs it. The unit tests of each piece check the details; these check
// that the pieces meet: the real scenes, skins, dialogs, taps and the clock.

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/app/settings/NetWorkeTemp.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/MatchGame.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/data/DataManager.h"
#include "game/dialogs/result/Panel_Fail.h"
#include "game/framework/audio/AudioController.h"
#include "game/net/OfflineManager.h"
#include "game/standins/ads/AdScreenView.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "tests/apps/flow/WalkFixture.h"

namespace walk {
namespace {

using Story = Walk;

// Each stage starts from the state the last tap left, so stages that later lines build on are
// asserted and details are only expected.
TEST_F(Story, FreshInstallLoadsRetriesGoesOfflineAgreesAndOpensTheShop) {
    ASSERT_NE(Loading(), nullptr) << "the program opens on the loading scene";
    engine().step(0.3);
    EXPECT_GT(Loading()->progress, 0) << "the bar climbs";
    EXPECT_FALSE(LoginFailShown()) << "the failure waits for the bar";

    ASSERT_TRUE(RunUntil([&] { return LoginFailShown(); }, 10));
    EXPECT_EQ(TextOf(Loading()->loginFail, "Title"), "登录失败");
    // The bar stands at 95 while the login is refused and reaches 100 only after the player goes
    // offline, as checked further down.
    EXPECT_EQ(Loading()->progress, 95);
    // The log already holds the first refusal, so the count is taken before the tap and must grow
    // by exactly one.
    const int before = log_.count("login failed");
    EXPECT_EQ(TextOf(FindActive(Loading()->loginFail, "Btn_Retry"), "Label"), "重试");
    Tap("Btn_Retry");
    EXPECT_EQ(log_.count("login failed"), before + 1) << "重试 logs in again (refused again at once)";
    ASSERT_TRUE(RunUntil([&] { return LoginFailShown(); }, 1));
    // Retrying must not switch the game to offline play; that takes the player's own tap on the
    // other button.
    EXPECT_FALSE(OfflineManager::Instance().isOffLine());

    EXPECT_EQ(TextOf(FindActive(Loading()->loginFail, "Btn_Offline"), "Label"), "离线游戏");
    Tap("Btn_Offline");
    EXPECT_TRUE(OfflineManager::Instance().isOffLine());
    ASSERT_TRUE(RunUntil([&] { return ConsentShown(); }, 2)) << "a fresh install asks for consent at 100 %";
    EXPECT_EQ(Loading()->progress, 100);
    EXPECT_EQ(MainScene(), nullptr) << "nothing goes on before the player agrees";
    // Time alone must not dismiss the consent view: three more seconds pass and it still waits.
    engine().step(3);
    EXPECT_TRUE(ConsentShown());

    Tap("Btn_Go");
    // This stored value is what lets the second start below skip the consent view.
    EXPECT_EQ(engine().prefs().getInt(Scene_Loading::KEY_AGREE_VIEW), 1);
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; }, 2));
    EXPECT_EQ(TextOf(&MainScene()->node(), "HomeMoney"), "0.00元");
    EXPECT_EQ(Game().gModel.shopId, 1);
    EXPECT_EQ(Game().gModel.Level, 1);
    ASSERT_NE(Game().match(), nullptr) << "the first level's board is there";
    engine().step(2);
    EXPECT_TRUE(Game().canOperate);
    EXPECT_FALSE(Game().levelEnd);

    // The second start on the same device: no consent view, straight on after the login.
    Restart();
    // The offline choice does not spare the second start its login: the failure shows again and
    // has to be answered again.
    ASSERT_TRUE(RunUntil([&] { return LoginFailShown(); }, 10));
    Tap("Btn_Offline");
    // Waiting for either outcome ends the wait at once if the consent view does appear, so the
    // next line names the reason instead of a timeout.
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr || ConsentShown(); }, 2));
    EXPECT_FALSE(ConsentShown());
    EXPECT_NE(MainScene(), nullptr);
}

// Plays levels 1 and 2 of shop 1. The first dialog is closed by its button and the second is left
// to close itself, so both ways on to the next level are covered.
TEST_F(Story, AWonLevelShowsLevelUpAndItsButtonLeadsToTheNextLevel) {
    ToShop();
    ASSERT_EQ(Game().gModel.Level, 1);
    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Level_Up) != nullptr; }));
    EXPECT_TRUE(Game().isWin);
    Tap(PanelName::Panel_Level_Up, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Level_Up), nullptr);
    // The new level number alone is not enough to play on: the board must exist and be
    // initialised. match() is tested before it is dereferenced because the condition also runs
    // while there may be no board.
    ASSERT_TRUE(RunUntil([&] { return Game().gModel.Level == 2 && Game().match() && Game().match()->isInit; }, 2));
    EXPECT_EQ(Game().gModel.shopId, 1);
    EXPECT_FALSE(Game().levelEnd);

    // The next level plays on like the first; its dialog this time closes with its animation.
    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Level_Up) != nullptr; }));
    // Nothing is tapped here, so the dialog has to go by itself within ten seconds.
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Level_Up) == nullptr; }, 10));
    EXPECT_EQ(Game().gModel.Level, 3);
    EXPECT_EQ(TextOf(&MainScene()->node(), "HomeMoney"), "0.00元");
}

TEST_F(Story, AShopsLastLevelShowsWinThenTheNextShop) {
    ToShop();
    // A player who finished the tutorial long ago and reached the shop's last level.
    DataManager::IsGuideComplete(true);
    const ShopConfig* shop = ShopConfig::Get(1);
    ASSERT_NE(shop, nullptr);
    // Levels count from 1, so the size of levelCount is also the number of the last level: three
    // entries would make it level 3.
    Game().EnterGame(1, int(shop->levelCount.size()));
    engine().step(1);
    // Read while this level's board is in play, because the dialog's People label is compared with
    // it after the win.
    const int customers = Game().match()->levelCon.clientNum;
    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Win) != nullptr; }));
    EXPECT_EQ(Open(PanelName::Panel_Level_Up), nullptr) << "the last level shows the shop's dialog instead";
    EXPECT_EQ(TextOf(PanelName::Panel_Win, "People"), std::to_string(customers) + "人");
    Tap(PanelName::Panel_Win, "Btn_Close");
    // With a new-style interstitial ready it plays first; the player closes it when offered.
    ASSERT_TRUE(RunUntil([&] { CloseOfferedAd(); return Game().gModel.shopId != 1; }, 10));
    EXPECT_EQ(Open(PanelName::Panel_Win), nullptr);
    EXPECT_EQ(Game().gModel.Level, 1);
    // The shop number has changed by now, but play can go on only once the new board is
    // initialised and levelEnd is cleared.
    ASSERT_TRUE(RunUntil([&] { return Game().match() && Game().match()->isInit && !Game().levelEnd; }, 2));
}

// Adds a forced loss to the walk. Lose needs a level already in play, so the tests call ToShop
// first.
class Losing : public Walk {
protected:
    // Plays the current level down to its last move with orders left: the moves run out.
    void Lose() {
        ControlCustomer* counter = ControlCustomer::Ins();
        ASSERT_NE(counter, nullptr);
        // With one move to spend and Levelok at 99, PlayUntil runs into the fail dialog instead of
        // a win.
        counter->MaxSteps = 1;
        counter->Levelok = 99;
        ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Fail) != nullptr; }, 60));
        EXPECT_FALSE(Game().isWin);
    }
    // Asks Ins() afresh at each call, so no counter pointer is held across a replay of the level.
    int Moves() { return ControlCustomer::Ins()->MaxSteps; }
};

// Left alone, the fail dialog counts from 10 s to zero and gives up by itself. That opens
// Panel_Complete, and closing it starts the same level again.
TEST_F(Losing, TheFailDialogCountsDownToGiveUpWhichReplaysTheLevel) {
    ToShop();
    // A copy, taken before the loss, so the comparison at the end is with the level as it was.
    const GameModel level = Game().gModel;
    Lose();
    EXPECT_EQ(TextOf(PanelName::Panel_Fail, "FailTime"), "10s");
    engine().step(5);
    EXPECT_EQ(TextOf(PanelName::Panel_Fail, "FailTime"), "5s");
    // Five seconds are left on the countdown; the extra half second is slack for the dialogs to
    // change over.
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Complete) != nullptr; }, 5.5));
    EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
    // The label is compared as its raw string, so the size tag around the unit is part of the
    // expected text.
    EXPECT_EQ(TextOf(PanelName::Panel_Complete, "Money"), "0.00<size=36>元</size>");
    Tap(PanelName::Panel_Complete, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Game().match() && Game().match()->isInit && !Game().levelEnd; }, 2));
    EXPECT_EQ(Game().gModel.shopId, level.shopId);
    EXPECT_EQ(Game().gModel.Level, level.Level) << "the same level again";
    // Lose left MaxSteps at 1, so a larger value shows that the replay set the counter up anew.
    EXPECT_GT(Moves(), 1) << "with its moves back";
}

// The order matters here: the video is opened, runs to its end and is closed, and only then do the
// moves arrive and the fail dialog go.
TEST_F(Losing, ReviveBehindTheRewardedVideoAddsMovesAndPlayGoesOn) {
    ToShop();
    Lose();
    // Read after the loss, so it is what the revive adds to: with 0 moves left and a reviveStep of
    // 5, the later check would want 5.
    const int moves = Moves();
    const int revive = Game().match()->levelCon.reviveStep;
    // With a reviveStep of 0 the sum checked below would hold even if the revive added nothing.
    ASSERT_GT(revive, 0);
    // Offline nothing preloaded the video: the first tap asks for one and says so.
    Tap(PanelName::Panel_Fail, "Btn_Continue");
    SimulatedAdSdk& sdk = engine().service<SimulatedAdSdk>();
    // If the first tap already opened a video, the toast and the second tap are skipped; both ways
    // meet at the assertion that a screen is showing.
    if (!sdk.screen()) {
        EXPECT_TRUE(log_.contains(Panel_Fail::kNoVideoToast));
        engine().step(1);  // the video loads
        Tap(PanelName::Panel_Fail, "Btn_Continue");
    }
    ASSERT_NE(sdk.screen(), nullptr) << "the rewarded video plays";
    EXPECT_EQ(Moves(), moves) << "no moves before the video ends";
    // Runs just past the video's length, so its countdown has ended but the screen is still up,
    // waiting to be closed.
    engine().step(kVideoSeconds + 0.2);
    ASSERT_NE(sdk.screen(), nullptr);
    ASSERT_TRUE(sdk.screen()->countdownEnded());
    ASSERT_NE(sdk.screen()->closeButton(), nullptr);
    // The button's name and the node passed with it both come from the ad screen itself, since the
    // ad is not one of the PanelName dialogs.
    Tap(sdk.screen()->closeButton()->node().name(), &sdk.screen()->node());
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Fail) == nullptr; }, 2));
    EXPECT_EQ(Moves(), moves + revive);
    EXPECT_FALSE(Game().levelEnd);
    // Twelve seconds outlast the whole ten-second countdown, so one that was still running would
    // have opened Panel_Complete by now.
    engine().step(12);
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr) << "the countdown stopped with the revive";
    EXPECT_TRUE(Game().canOperate) << "the board takes the next drag";
}

TEST_F(Story, SettingsSwitchesAreKeptAcrossStarts) {
    ToShop();
    Tap("Btn_Setting");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Setting) != nullptr; }, 1));
    // Looks the toggle up anew on each call, because the dialog is closed and reopened and the
    // game restarted in between. The settings dialog must be open, as its panel is dereferenced
    // without a test.
    auto toggle = [&](const char* name) {
        engine::Node* n = FindActive(&Open(PanelName::Panel_Setting)->node(), name);
        return n ? n->getComponent<engine::ui::Toggle>() : nullptr;
    };
    ASSERT_NE(toggle("ToggleMusic"), nullptr);
    ASSERT_NE(toggle("ToggleAudio"), nullptr);
    EXPECT_TRUE(toggle("ToggleMusic")->isOn());
    EXPECT_TRUE(toggle("ToggleAudio")->isOn());
    ASSERT_NE(AudioController::Ins().bgmAudio, nullptr);
    EXPECT_TRUE(AudioController::Ins().bgmAudio->isPlaying()) << "the music plays from the start";

    Tap(PanelName::Panel_Setting, "ToggleMusic");
    EXPECT_FALSE(toggle("ToggleMusic")->isOn());
    EXPECT_FALSE(AudioController::Ins().MusicSwitch());
    EXPECT_FALSE(AudioController::Ins().bgmAudio->isPlaying()) << "off stops the music at once";
    Tap(PanelName::Panel_Setting, "ToggleAudio");
    EXPECT_FALSE(AudioController::Ins().SoundSwitch());
    Tap(PanelName::Panel_Setting, "Btn_Close");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Setting) == nullptr; }, 2));

    Restart();
    ToShop();
    // Checked before the settings dialog is opened, so the values must have survived the restart
    // without the dialog's help.
    EXPECT_FALSE(AudioController::Ins().MusicSwitch());
    EXPECT_FALSE(AudioController::Ins().SoundSwitch());
    Tap("Btn_Setting");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Setting) != nullptr; }, 1));
    EXPECT_FALSE(toggle("ToggleMusic")->isOn());
    EXPECT_FALSE(toggle("ToggleAudio")->isOn());
    Tap(PanelName::Panel_Setting, "ToggleMusic");
    EXPECT_TRUE(AudioController::Ins().MusicSwitch());
    // The pointer is tested first because this start began with the music off, and nothing above
    // shows that bgmAudio exists.
    EXPECT_TRUE(AudioController::Ins().bgmAudio && AudioController::Ins().bgmAudio->isPlaying()) << "on plays again";
}

// The network.offline setting plays the part of the network: switching it starts and ends an
// outage while the shop runs.
TEST_F(Story, TheDisconnectedDialogFollowsTheNetwork) {
    ToShop();
    EXPECT_EQ(Open(PanelName::Panel_Disconnected), nullptr);
    engine().settings().set("network.offline", true);
    // The limit is one interval of the watch plus a little slack, so the change has to be noticed
    // at the next check.
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) != nullptr; }, NetWorkeTemp::kInterval + 0.1))
        << "the connectivity watch runs in the shop";
    engine().settings().set("network.offline", false);
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) == nullptr; }, NetWorkeTemp::kInterval + 0.1));

    // Closed by the player, it stays away for the rest of that outage and comes with the next.
    engine().settings().set("network.offline", true);
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) != nullptr; }, NetWorkeTemp::kInterval + 0.1));
    Tap(PanelName::Panel_Disconnected, "Btn_Close");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) == nullptr; }, 1));
    // The network is still off during these two seconds, which is when a dialog that ignored the
    // player's closing would come back.
    engine().step(2);
    EXPECT_EQ(Open(PanelName::Panel_Disconnected), nullptr);
    engine().settings().set("network.offline", false);
    // Time has to run while the network is back. Setting the flag off and on again without a step
    // would leave the watch no chance to see the outage end.
    engine().step(1);
    engine().settings().set("network.offline", true);
    EXPECT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) != nullptr; }, NetWorkeTemp::kInterval + 0.1));
}

}  // namespace
}  // namespace walk
