// The red envelope dialog: the frequency rule of its interstitials, the open tap with and without
// a video, the server's three answers (a failed check asked again with the same impression), the
// withdraw-or-collect choice, giving up with the stored count, the new user's envelope and gift,
// and the home gates of the day's video limit.

#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "game/core/level/GameDataManager.h"
#include "game/dialogs/redbag/RedBagRewards.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/net/CommHttpManager.h"
#include "game/services/ads/AdLocations.h"
#include "tests/game/dialogs_redbag/RedBagFixture.h"

namespace redbagtest {
namespace {

using nettest::Reply;
using nettest::Seen;

// The due rule on its own, without engine or dialog. Zero needs its own branch since a remainder
// by zero is undefined, while n % -1 is 0 for these n, so -1 behaves like 1 and makes every count
// due.
TEST(RedBagRule, AnInterstitialIsDueOnMultiplesOfK) {
    struct Case {
        int k;
        std::vector<int> due;  // of n = 1..9
    };
    const Case cases[] = {
        {3, {3, 6, 9}},
        {0, {}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("k = " + std::to_string(c.k));
        std::vector<int> due;
        // Collecting the due counts into a list makes a failure print the whole pattern instead of
        // a single wrong n.
        for (int n = 1; n <= 9; ++n)
            if (RedBagAdDue(n, c.k)) due.push_back(n);
        EXPECT_EQ(due, c.due);
        // Zero is a multiple of any k, so a bare remainder test would call an interstitial due
        // before a dialog had been counted.
        EXPECT_FALSE(RedBagAdDue(0, c.k)) << "nothing counted yet";
    }
}

// A tier is an amount and the withdrawals left on it. The button is offered when some tier has a
// positive number left and the balance is at least its amount; the order of the tiers does not
// matter.
TEST(RedBagRule, ATierWithWithdrawalsLeftThatTheBalanceReachedOffersTheWithdrawButton) {
    // Decimals keep the comparison at the boundary exact, so 0.30 meets 0.3. The result is
    // dereferenced unchecked, which holds only for texts that parse.
    auto yuan = [](const char* t) { return *Decimal::parse(t); };
    const std::vector<protocol::LeaveCount> tiers = {{yuan("0.3"), 0}, {yuan("0.3"), 2}};
    struct Case {
        const char* what;
        std::vector<protocol::LeaveCount> tiers;
        const char* balance;
        bool withdraw;
    };
    // With 0.50, the 0.1 tier is affordable but has 0 left and the open one costs 1, so no button.
    // With 0.20, the first tier at 0.3 is out of reach but the later one at 0.1 is open, so the
    // search must not stop at the first open tier.
    const Case cases[] = {
        {"balance at the first open tier", tiers, "0.30", true},
        {"balance a cent short", tiers, "0.29", false},
        {"a used-up cheaper tier is passed over", {{yuan("0.1"), 0}, {yuan("1"), 1}}, "0.50", false},
        {"a later open tier the balance reached", {{yuan("0.3"), 1}, {yuan("0.1"), 2}}, "0.20", true},
        {"unlimited tiers are not counted", {{yuan("0.1"), -1}}, "5", false},
        {"no tiers", {}, "100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RedBagOffersWithdraw(c.tiers, yuan(c.balance)), c.withdraw);
    }
}

// Pacing counts from the last interstitial that showed, not from fixed multiples. With k = 3 and
// nothing ready at the third dialog, the fourth shows it and the next falls due three later, at
// the seventh; the one after would be the tenth, beyond this loop.
TEST_F(RedBagTest, ShownDialogsPaceTheNewInterstitialAndANotReadyOneIsTriedByTheNext) {
    struct Case {
        const char* what;
        int k;
        bool preloaded;          // a new interstitial is ready before the first dialog
        std::vector<int> shows;  // dialogs (1..9) over which one showed
    };
    const Case cases[] = {
        {"every third, always ready", 3, true, {3, 6, 9}},
        {"every third, not ready at the third", 3, false, {4, 7}},
        {"never", 0, true, {}},
        {"every dialog", -1, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        // Also sets the dialog counters back to zero, without which the second case would not
        // start at dialog 1. The configuration is edited after it because it writes red_inter_show
        // = 0.
        Prepare();
        Config([&](CommConfigBean& cfg) { cfg.red_inter_show = c.k; });
        if (c.preloaded) {
            // Left out for the not-ready case, so its third dialog finds nothing to show and the
            // turn passes to the fourth.
            AdManager::Instance().loadNewInterstitialAd();
            engine().stepFrames(2);
        }
        std::vector<int> shows;
        for (int i = 1; i <= 9; ++i) {
            // Sent events accumulate over the nine dialogs, so a show is recognised by the count
            // rising across this one dialog.
            const int before = Events("ad_inter_show", {{"inter_location", adloc::NewInterRed}});
            ASSERT_NE(Show(Panel_RedBag::RedBag_Normal), nullptr);
            engine().stepFrames(2);
            if (Events("ad_inter_show", {{"inter_location", adloc::NewInterRed}}) > before) shows.push_back(i);
            Bag()->Close();
            engine().step(adtest::kInterSeconds + 0.5);  // the interstitial ends and loads again
            engine().stepFrames(3);
        }
        EXPECT_EQ(shows, c.shows);
    }
}

// Follows one tap from the choice of a video to the server check. The kind and origin pick the ad
// location, and the check must carry the impression of the video just watched, or the one already
// stored when no video was needed.
TEST_F(RedBagTest, TheOpenTapPlaysAVideoWhenOneIsNeededAndChecksTheImpressionItEarned) {
    struct Case {
        const char* what;
        int kind;
        int from;
        bool firstEnvelope;  // isYd unset
        bool adRvTwo;
        const char* location;  // null: opens without a video
    };
    // Origin 100 moves an ordinary envelope to the flying location. The last two rows differ only
    // in ad_rv_two, which shows that a first envelope skips the video only when that flag is off.
    const Case cases[] = {
        {"an ordinary envelope", 3, 0, false, true, adloc::OpenRed},
        {"the level-pass envelope", 4, 0, false, true, adloc::OpenRedPass},
        {"from the flying envelope", 3, 100, false, true, adloc::FlyRed},
        {"the first envelope, video asked for", 3, 0, true, true, adloc::OpenRed},
        {"the first envelope, no video asked for", 3, 0, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        Prepare();
        Config([&](CommConfigBean& cfg) { cfg.ad_rv_two = c.adRvTwo; });
        UserNetInfo record = UserNetData::Instance().getUserNetInfo();
        record.isYd = !c.firstEnvelope;
        UserNetData::Instance().saveUserInfo(record);
        // A marker planted beforehand: finding it in the request tells a stale impression from a
        // fresh one, and in the row without a video it is exactly what should be sent.
        WithDrawManager::Instance().uuId = "the-previous-video";
        AnswerCheck(true, "0.35", 3500, "1.35");
        const std::size_t before = Checks().size();  // the server lives through the cases
        Panel_RedBag* bag = Show(c.kind, c.from);
        ASSERT_NE(bag, nullptr);
        bag->openBag();
        engine().stepFrames(2);
        int videos = 0;
        // Summing over the three locations also catches a second video played under the wrong
        // name, which checking the expected location alone would miss.
        for (const char* at : {adloc::OpenRed, adloc::OpenRedPass, adloc::FlyRed}) videos += Events("ad_rv_show", {{"rv_location", at}});
        EXPECT_EQ(videos, c.location ? 1 : 0);
        if (c.location) {
            EXPECT_EQ(Events("ad_rv_show", {{"rv_location", c.location}}), 1);
        }
        // The tap itself marks the first envelope as used, before a video has ended or an answer
        // has arrived.
        EXPECT_TRUE(UserNetData::Instance().getUserNetInfo().isYd);
        if (c.location) {
            EXPECT_EQ(Checks().size(), before) << "no check before the video has paid out";
            WatchVideo();
        } else {
            Settle();
        }
        ASSERT_EQ(Checks().size(), before + 1);
        const json sent = Checks().back();
        if (c.location) {
            EXPECT_NE(sent["uniq_id"], "the-previous-video") << "the impression just watched";
            EXPECT_EQ(sent["uniq_id"], WithDrawManager::Instance().uuId);
        } else {
            EXPECT_EQ(sent["uniq_id"], "the-previous-video");
        }
        EXPECT_EQ(sent["is_money"], 1);
        ASSERT_NE(Bag(), nullptr);
        EXPECT_TRUE(Shown(*Bag(), "RedOpen"));
        EXPECT_EQ(Events("red_cash_dialog_click_get", {{"packet_location", c.kind == 4 ? "pass_level" : "normal_bag"}}), 1);
        Bag()->Close();
        engine().stepFrames(1);
    }
}

// Two ways to get no reward: the viewer closes the video at once, or there is none to play. The
// valid answer laid down first would open the envelope if a check were sent, so the empty list of
// checks and the closed envelope both carry weight.
TEST_F(RedBagTest, AVideoClosedEarlyOrMissingLeavesTheEnvelopeClosed) {
    AnswerCheck(true, "0.35", 3500, "1.35");
    ShowOutcome early = ScriptedAdOutcomes::watchedToEnd();
    early.viewer = ShowOutcome::Viewer::ClosesAtOnce;
    // The outcome has to be scripted before the tap, since the tap starts the show.
    script().show(early);
    Panel_RedBag* bag = Show(Panel_RedBag::RedBag_Normal);
    bag->openBag();
    WatchVideo();
    EXPECT_TRUE(Checks().empty());
    EXPECT_TRUE(Shown(*bag, "RedNormal"));
    EXPECT_FALSE(Shown(*bag, "RedOpen"));

    // The video was used up and the next load never answers.
    script().noAnswer();
    AdManager::Instance().loadRewardAd();
    engine().stepFrames(2);
    bag->openBag();
    engine().stepFrames(2);
    // Stops the test here if nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(Toasts().empty());
    EXPECT_EQ(Toasts().back(), Panel_RedBag::kToastNoVideo);
    EXPECT_TRUE(Checks().empty());
    EXPECT_TRUE(Shown(*bag, "RedNormal"));
}

// A confirmed impression pays what the server names; an unknown one still opens the envelope, with
// a small consolation of 100 coins. Coins run at 10000 to the yuan, so 3500 coins are 0.35 and
// take 1.00 to 1.35, while 100 coins are 0.01 and give 1.01.
TEST_F(RedBagTest, TheServersAnswerOpensTheEnvelope) {
    struct Case {
        const char* what;
        bool valid;
        const char* money;
        int coins;
        const char* serverBalance;
        std::string shown;    // CurrentValue
        std::string balance;  // after, from 1.00 locally
        std::string level;    // the level's money tally
    };
    const Case cases[] = {
        {"a confirmed impression", true, "0.35", 3500, "1.35", "3500", "1.35", "0.35"},
        {"an impression the server does not know", false, "0", 0, "1.00", "100", "1.01", "0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        Prepare();
        // Set after Prepare so that both rows start from the same 1.00, and the level tally from
        // nothing. In the refused row the server reports 1.00, so a final 1.01 shows that the
        // consolation was added locally.
        CommDataManager::Instance().setCurrentMoney(*Decimal::parse("1.00"));
        GameDataManager::Instance().resetMoney();
        // A snapshot, because the saved record may already hold rewards; the checks below compare
        // only the growth of its index and total.
        const UserNetInfo before = UserNetData::Instance().getUserNetInfo();
        AnswerCheck(c.valid, c.money, c.coins, c.serverBalance);
        Panel_RedBag* bag = Show(Panel_RedBag::RedBag_Normal);
        bag->openBag();
        WatchVideo();
        ASSERT_TRUE(Shown(*bag, "RedOpen"));
        EXPECT_FALSE(Shown(*bag, "RedNormal"));
        EXPECT_EQ(TextOf(*bag, "CurrentValue"), c.shown);
        EXPECT_EQ(Info().reward_value, std::stoi(c.shown));
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), c.balance);
        EXPECT_EQ(TextOf(*bag, "TotalValue"), "总金额:" + c.balance + "元");
        EXPECT_EQ(GameDataManager::Instance().getCurrentLevelMoney(), c.level);
        const UserNetInfo after = UserNetData::Instance().getUserNetInfo();
        EXPECT_EQ(after.rewardIndex, before.rewardIndex + 1);
        // The record's total grows by the reward alone, the same figure as the level tally, not by
        // the whole balance.
        EXPECT_EQ((after.totalMoney - before.totalMoney).format(2), c.level);
        EXPECT_EQ(Info().reward_count, 1) << "the piggy bank counted the reward";
        EXPECT_EQ(Events("red_cash_dialog_click_get_failed", {{"reason", "isValid"}}), c.valid ? 0 : 1);
    }
}

// A failed transfer is not a refusal: no consolation is paid, the envelope stays closed, and the
// dialog keeps the impression and asks again by itself after kRetrySeconds.
TEST_F(RedBagTest, ACheckLostInTransitIsAskedAgainForTheSameImpression) {
    int calls = 0;
    // The first check never reaches the server's answer; the second does.
    server_->on("/en/check/imp_callback", [&calls](const Seen&) {
        // An HTTP error with an empty body on the first call only, so the automatic retry is the
        // first request to get a usable answer.
        if (++calls == 1) return Reply{502, "", false};
        json body = {{"code", 0},
                     {"msg", ""},
                     {"data", {{"isValid", true}, {"money", "0.20"}, {"red_envelope_val", 2000},
                               {"user_info", {{"ID", 42}, {"money", "0.20"}}}}}};
        return Reply{200, body.dump()};
    });
    Panel_RedBag* bag = Show(Panel_RedBag::RedBag_Normal);
    bag->openBag();
    WatchVideo();
    ASSERT_EQ(Checks().size(), 1u);
    EXPECT_EQ(Toasts().back(), Panel_RedBag::kToastFailed);
    EXPECT_EQ(Events("red_cash_dialog_click_get_failed", {{"reason", "http"}}), 1);
    EXPECT_TRUE(Shown(*bag, "RedNormal")) << "the envelope stays closed";
    EXPECT_TRUE(bag->checkPending());

    // The retry runs on engine time, so the step carries the clock just past its delay, and Settle
    // then waits for the real socket answer.
    engine().step(Panel_RedBag::kRetrySeconds + 0.1);
    Settle();
    ASSERT_EQ(Checks().size(), 2u);
    EXPECT_EQ(Checks()[1]["uniq_id"], Checks()[0]["uniq_id"]) << "the retry names the same impression";
    EXPECT_EQ(Events("ad_rv_show", {{"rv_location", adloc::OpenRed}}), 1) << "no second video";
    EXPECT_TRUE(Shown(*bag, "RedOpen"));
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "0.20");
}

// The player may tap before the timed retry fires. That tap must reuse the impression already
// earned and also cancel the timer, or the same reward would be asked for a third time.
TEST_F(RedBagTest, ATapAfterAFailedCheckAsksAgainWithoutAnotherVideo) {
    server_->on("/en/check/imp_callback", [](const Seen&) { return Reply{500, "", false}; });
    Panel_RedBag* bag = Show(Panel_RedBag::RedBag_Normal);
    bag->openBag();
    WatchVideo();
    ASSERT_EQ(Checks().size(), 1u);
    // Replaces the failing handler before the tap, with no engine time stepped past the retry
    // delay in between, so the second check comes from the tap.
    AnswerCheck(true, "0.10", 1000, "0.10");
    bag->openBag();
    Settle();
    ASSERT_EQ(Checks().size(), 2u);
    EXPECT_EQ(Checks()[1]["uniq_id"], Checks()[0]["uniq_id"]);
    EXPECT_EQ(Events("ad_rv_show", {{"rv_location", adloc::OpenRed}}), 1) << "no second video";
    EXPECT_TRUE(Shown(*bag, "RedOpen"));
    // Twice the delay leaves ample room for a timer still running to fire and push the count to 3.
    engine().step(Panel_RedBag::kRetrySeconds * 2);
    Settle();
    EXPECT_EQ(Checks().size(), 2u) << "the timed retry was dropped once answered";
}

// The button depends on the balance after the reward, on being online and on the kind. Kind 2
// skips the tier test: its 0.01 is far below the 0.3 tier, yet it offers the withdrawal.
TEST_F(RedBagTest, TheOpenedEnvelopeOffersWithdrawOnlyWhenATierIsReached) {
    auto yuan = [](const char* t) { return *Decimal::parse(t); };
    struct Case {
        const char* what;
        int kind;
        bool offline;
        const char* balance;
        bool withdraw;
    };
    const Case cases[] = {
        {"a tier reached", 3, false, "0.30", true},
        {"a cent short", 3, false, "0.29", false},
        {"offline", 3, true, "0.30", false},
        {"the withdraw-style envelope", 2, false, "0.01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        Prepare();
        // The first tier has none left and the second has two at the same amount, so 0.30 passes
        // only if used-up tiers are skipped rather than ending the search.
        Info().leave_num = {{yuan("0.3"), 0}, {yuan("0.3"), 2}};
        Config([](CommConfigBean& cfg) { cfg.ad_show = false; });  // opened at once
        AnswerCheck(true, "0.01", 100, c.balance);
        OfflineManager::Instance().isOffLine(c.offline);
        // Offline the balance has to be put in place locally. At 0.30 it reaches the tier, so only
        // being offline can explain the missing button.
        if (c.offline) CommDataManager::Instance().setCurrentMoney(yuan(c.balance));
        Panel_RedBag* bag = Show(c.kind);
        if (c.offline) server_->answer("/en/check/imp_callback", 0, {{"isValid", true}, {"money", "0.01"},
                                                                     {"user_info", {{"ID", 42}, {"money", c.balance}}}});
        bag->openBag();
        Settle();
        ASSERT_TRUE(Shown(*bag, "RedOpen"));
        // The withdraw button and its own close button appear together, and the plain close button
        // takes their place otherwise, so one way out is shown in either state.
        EXPECT_EQ(Shown(*bag, "Btn_With_Draw"), c.withdraw);
        EXPECT_EQ(Shown(*bag, "Btn_With_Draw_Close"), c.withdraw);
        EXPECT_EQ(Shown(*bag, "Btn_Open_Close"), !c.withdraw);
        if (c.offline) {
            EXPECT_EQ(TextOf(*bag, "CurrentValue"), "100") << "offline tickets";
        }
    }
}

// Each of the three ways out announces the money once and closes the dialog; only the withdraw
// button while online goes on to the withdrawal panel.
TEST_F(RedBagTest, LeavingWithTheMoneyFliesTheCoinsAndOnlyOnlineQueuesTheWithdrawal) {
    struct Case {
        const char* button;
        bool offline;
        bool queued;
    };
    const Case cases[] = {{"Btn_With_Draw", false, true}, {"Btn_With_Draw", true, false}, {"Btn_Open_Close", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.offline ? " offline" : ""));
        restartWithSurface(1080, 1920);
        Prepare();
        OfflineManager::Instance().isOffLine(c.offline);
        int flights = 0, updates = 0;
        IMsgReceiver listener;
        PM::Instance().mAppendPanel.clear();
        // Shown through the queue rather than directly, because the withdrawal is seen only when
        // the queue moves on after its head has closed.
        PM::Instance().appendPanel(PanelName::Panel_RedBag, {3});  // the dialog at the queue's head
        engine().stepFrames(1);
        Panel_RedBag* bag = Bag();
        ASSERT_NE(bag, nullptr);
        // Registered after the last ASSERT in the loop body, so an early return cannot leave
        // handlers behind that refer to these locals.
        MsgDispatcher::RegisterMsg(&listener, msg::EventFlyMoney, [&](const ParamList&) { ++flights; });
        MsgDispatcher::RegisterMsg(&listener, msg::UpdateMoney, [&](const ParamList&) { ++updates; });
        bool queued = false;  // the queue shows the withdrawal once the envelope has closed
        PM::Instance().SetShowHook([&](PanelName name, const ParamList&) { queued = queued || name == PanelName::Panel_WithDraw; });
        Click(*bag, c.button);
        // The hook captures a local by reference, so it has to be removed before this pass of the
        // loop ends; the same goes for the two message handlers below.
        PM::Instance().SetShowHook(nullptr);
        EXPECT_EQ(flights, 1);
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(Bag(), nullptr) << "closed";
        EXPECT_EQ(queued, c.queued);
        MsgDispatcher::CancelLogicMsg(&listener, msg::EventFlyMoney, true);
        MsgDispatcher::CancelLogicMsg(&listener, msg::UpdateMoney, true);
    }
}

// The count has to survive a restart to pace anything: with the number at 2, the first give-up is
// not a multiple and closes at once, and the second, made after the restart, is due and shows the
// interstitial before closing.
TEST_F(RedBagTest, GivingUpIsCountedOverRestartsAndTheCountPacesTheInterstitial) {
    Config([](CommConfigBean& cfg) { cfg.red_close_show_inter_number = 2; });
    Panel_RedBag* bag = Show(Panel_RedBag::RedBag_Normal);
    EXPECT_FALSE(Shown(*bag, "Btn_Normal_Close")) << "not at once";
    engine().step(Panel_RedBag::kGiveUpDelay + 0.1);
    EXPECT_TRUE(Shown(*bag, "Btn_Normal_Close"));
    Click(*bag, "Btn_Normal_Close");
    EXPECT_EQ(Bag(), nullptr) << "the first give-up closes at once";
    EXPECT_EQ(CommDataManager::Instance().getGiveUpNum(), 1);

    restartWithSurface(1080, 1920);  // the game is started again
    Prepare();
    // Set again because Prepare has just put the number back to 0, with which no give-up would be
    // due.
    Config([](CommConfigBean& cfg) { cfg.red_close_show_inter_number = 2; });
    // Prepare loads only a rewarded video, so this interstitial has to be loaded by hand to be
    // ready when the give-up comes due.
    AdManager::Instance().loadInterstitialAd();
    engine().stepFrames(2);
    // A different kind from the first give-up, so the count is shown to be shared between envelope
    // kinds, and the event reports pass_level.
    bag = Show(Panel_RedBag::RedBag_Pass);
    engine().step(Panel_RedBag::kGiveUpDelay + 0.1);
    Click(*bag, "Btn_Normal_Close");
    EXPECT_EQ(CommDataManager::Instance().getGiveUpNum(), 2);
    EXPECT_EQ(Events("ad_inter_show", {{"inter_location", adloc::GiveUpRed}}), 1) << "the second give-up of the installation";
    EXPECT_EQ(Events("red_cash_dialog_click_giveup", {{"packet_location", "pass_level"}}), 1);
    EXPECT_NE(Bag(), nullptr) << "open until the interstitial closes";
    engine().step(adtest::kInterSeconds + 0.5);
    engine().stepFrames(3);
    EXPECT_EQ(Bag(), nullptr);
}

// This envelope shows an amount already granted, so no video or check comes into it.
TEST_F(RedBagTest, TheNewUsersEnvelopeShowsItsTicketsAndLeadsToTheWithdrawal) {
    // Has to be set before the dialog opens, since the text shown is taken from it. The click
    // event reports the same amount twice, as 3000 tickets and as 0.3 yuan, at 10000 to one.
    Info().reward_value = 3000;
    PM::Instance().appendPanel(PanelName::Panel_RedBag, {Panel_RedBag::RedBag_New});
    engine().stepFrames(1);
    Panel_RedBag* bag = Bag();
    ASSERT_NE(bag, nullptr);
    EXPECT_TRUE(Shown(*bag, "RedNew"));
    EXPECT_FALSE(Shown(*bag, "RedNormal"));
    EXPECT_EQ(TextOf(*bag, "NewCurrentValue"), "3000");
    EXPECT_EQ(Events("red_cash_first_show"), 1);
    Click(*bag, "Btn_New_Get");
    EXPECT_EQ(Events("red_cash_dialog_click_get", {{"red_packet_ID", 0}, {"red_ticket_number", 3000}, {"red_packet_value", 0.3}}), 1);
    EXPECT_EQ(Bag(), nullptr);
}

// The new-user mark is cleared only by a grant, so a player who was refused or offline can ask
// again later. The envelope opens in the granted case alone.
TEST_F(RedBagTest, TheNewUsersGiftIsTakenOnceTheServerGrantsIt) {
    struct Case {
        const char* what;
        bool valid;
        bool offline;
        bool granted;
    };
    const Case cases[] = {
        {"granted", true, false, true},
        {"refused", false, false, false},
        {"offline", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        Prepare();
        UserNetInfo record = UserNetData::Instance().getUserNetInfo();
        record.isNewUser = true;
        UserNetData::Instance().saveUserInfo(record);
        OfflineManager::Instance().isOffLine(c.offline);
        // The coin field is a deliberate mismatch: 0.30 yuan makes 3000 coins, so finding 3000
        // afterwards shows that they come from the money and not from red_envelope_val, which says
        // 1.
        server_->answer("/en/get/server_reward", 0,
                        {{"isValid", c.valid}, {"money", "0.30"}, {"red_envelope_val", 1},
                         {"user_info", {{"ID", 42}, {"money", "0.30"}}}});
        // The server is shared by the three rows, so requests are counted from here. Offline the
        // difference must be 0: the request is not even sent.
        const auto asked = server_->count("/en/get/server_reward");
        RequestNewUserReward();
        Settle();
        EXPECT_EQ(server_->count("/en/get/server_reward") - asked, c.offline ? 0u : 1u);
        const UserNetInfo after = UserNetData::Instance().getUserNetInfo();
        EXPECT_EQ(after.isNewUser, !c.granted);
        EXPECT_EQ(Bag() != nullptr, c.granted);
        if (c.granted) {
            EXPECT_EQ(Info().reward_value, 3000) << "the coins of the money granted";
            EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "0.30");
            EXPECT_EQ(after.totalMoney.format(2), "0.30");
            EXPECT_TRUE(Shown(*Bag(), "RedNew"));
        }
    }
}

// The limit is inclusive: with 5 allowed, 4 watched videos still leave an envelope on offer and
// the fifth ends it.
TEST_F(RedBagTest, EnvelopesStopOnceTodaysVideosAreUsedUp) {
    Config([](CommConfigBean& cfg) { cfg.rv_amount_limit = 5; });
    CommHttpManager::Instance().MZeroCacheInfo.dayRvCount = 4;
    EXPECT_FALSE(RewardedVideosUsedUp());
    EXPECT_TRUE(CanOfferRedBag());
    CommHttpManager::Instance().MZeroCacheInfo.dayRvCount = 5;
    EXPECT_TRUE(RewardedVideosUsedUp());
    EXPECT_FALSE(CanOfferRedBag());
    // Puts the day's count back under the limit, so that the refusal below can come only from the
    // player's is_black value of 2.
    CommHttpManager::Instance().MZeroCacheInfo.dayRvCount = 0;
    CommLoginResponse black;
    black.ID = 42;
    black.is_black = 2;
    CommHttpDataManager::Instance().saveUserInfo(black);
    EXPECT_FALSE(CanOfferRedBag()) << "a black-listed player";
}

}  // namespace
}  // namespace redbagtest
