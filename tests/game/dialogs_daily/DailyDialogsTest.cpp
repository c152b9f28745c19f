// The sign-in, piggy-bank and gold dialogs, the home badge and the main scene's queueing rules.

#include <chrono>

#include "engine/anim/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/dialogs/daily/CggValue.h"
#include "game/dialogs/daily/Panel_Signin.h"
#include "game/dialogs/daily/Panel_ccg.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "tests/game/dialogs_daily/DailyFixture.h"

namespace dailytest {
namespace {

using Signin = DailyTest;

// The clock source reads the local variable now by reference, so assigning it moves the game's day
// without waiting. The day is judged by date and not by elapsed time: signing in at 23:59 on 1 May
// stops the offer, and two minutes later, at 00:01 on 2 May, it is back.
TEST_F(Signin, SigningInJustBeforeMidnightOffersTheDialogAgainAfterIt) {
    TimeUtils::DateTime now = TimeUtils::LocalTime(2024, 5, 1, 23, 59);
    TimeUtils::SetNowSource([&] { return now; });
    ASSERT_EQ(LevelUpFollowUp(CurrentLevelUpFacts(3)), PanelName::Panel_Signin);
    PanelBase* p = Show(PanelName::Panel_Signin);
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_big");  // no video ready: the toast, and the day still counts as signed in
    EXPECT_TRUE(log_.contains("网络异常"));
    // Compared with NotEqual because another dialog may follow a level-up once sign-in is out of
    // the way; which one is not this test's matter.
    EXPECT_NE(LevelUpFollowUp(CurrentLevelUpFacts(3)), PanelName::Panel_Signin);
    now = TimeUtils::LocalTime(2024, 5, 2, 0, 1);
    EXPECT_EQ(LevelUpFollowUp(CurrentLevelUpFacts(3)), PanelName::Panel_Signin);
}

// The offers stop at today's count of rewarded videos, which the server keeps and a new day
// starts again; the device's count of every video ever watched never goes down.
TEST_F(Signin, TodaysVideosNotEveryVideoEverWatchedEndTheOffers) {
    const int limit = CommHttpDataManager::Instance().getCommConfig().rv_amount_limit;
    // With a limit of 0 the count of 0 set below would already have reached it, and the first
    // expectation would fail for the wrong reason.
    ASSERT_GT(limit, 0);
    // A reference into the live cache, so each assignment below is what the next
    // CurrentLevelUpFacts call works from.
    auto& today = CommHttpManager::Instance().MZeroCacheInfo.dayRvCount;
    // The lifetime count goes well past the limit first. A rule that compared this count by
    // mistake would answer None while today's count is still 0.
    CommDataManager::Instance().setRvCount(limit + 50);
    today = 0;
    EXPECT_EQ(LevelUpFollowUp(CurrentLevelUpFacts(3)), PanelName::Panel_Signin);
    // The limit itself already ends the offers: today's count has to be below it.
    today = limit;
    EXPECT_EQ(LevelUpFollowUp(CurrentLevelUpFacts(3)), PanelName::None);
    today = 0;
}

// One click locks both buttons, whichever was pressed. The two steps land on either side of the
// second: at 0.5 s the lock holds, at 0.5 + 0.6 = 1.1 s it is gone.
TEST_F(Signin, BothButtonsLockForASecond) {
    auto* p = static_cast<Panel_Signin*>(Show(PanelName::Panel_Signin));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Btn_small && p->Btn_big);
    Click(*p, "Btn_small");
    EXPECT_FALSE(p->Btn_small->interactable());
    EXPECT_FALSE(p->Btn_big->interactable());
    engine().step(0.5);
    EXPECT_FALSE(p->Btn_big->interactable());
    engine().step(0.6);
    EXPECT_TRUE(p->Btn_small->interactable());
    EXPECT_TRUE(p->Btn_big->interactable());
    // The single click was reported once; unlocking the buttons again sends nothing more.
    EXPECT_EQ(Sent("signin_left_click").size(), 1u);
}

// Follows a video reward from the button to the balance. The server's answer carries two amounts,
// and each ends up in a different place: 0.35 is this reward and 1.35 the player's whole balance
// afterwards.
TEST_F(Signin, TheBigRewardPaysWhatTheServerConfirms) {
    VideoReady();
    WithDrawManager::Instance().uuId = "imp-1";
    AnswerPaid("/en/check/imp_callback", "0.35", "1.35");
    auto* p = static_cast<Panel_Signin*>(Show(PanelName::Panel_Signin));
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_big");
    // Steps past the end of the video, since the claim goes out for a video that was watched to
    // the end.
    engine().step(adtest::kVideoSeconds + 0.5);
    ASSERT_TRUE(run([&] { return !Open(PanelName::Panel_Signin); })) << "a paid sign-in closes";
    // The reward is kept in ten-thousandths of the money unit: 0.35 * 10000 = 3500.
    EXPECT_EQ(info().reward_value, 3500);
    // The balance is taken over from user_info in the answer. Adding the reward to the starting
    // balance would give 0.35 here.
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "1.35");
    // The money earned in the level grows by this reward alone, not by the balance.
    EXPECT_EQ(GameDataManager::Instance().getCurrentLevelMoney(), "0.35");
    EXPECT_EQ(Body("/en/check/imp_callback")["is_money"], 1);
    EXPECT_EQ(server().count("/en/check/imp_callback"), 1u);
}

// Both kinds of failure must look the same to the player (toast, dialog still open, no money) and
// differ in the reason reported to analytics. The cases share one engine and one server, so each
// measures from its own starting count and removes its panel at the end.
TEST_F(Signin, ARefusedOrFailedClaimKeepsTheDialogAndSaysWhy) {
    struct Case {
        const char* name;
        bool refused;  // the server answered isValid false; else the request failed
        const char* reason;
    } cases[] = {{"refused", true, "isValid"}, {"failed", false, "http"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoReady();
        // A refusal is a well-formed answer with isValid false, while the other case replies with
        // HTTP status 500 and a body that is no JSON. They leave the claim by different branches,
        // hence the two reasons.
        if (c.refused) AnswerRefused("/en/check/imp_callback");
        else server().on("/en/check/imp_callback", [](const nettest::Seen&) { return nettest::Reply{500, "down", false}; });
        // The server's count runs on through both cases, so the wait below looks for growth over
        // this value and not for a fixed number.
        const size_t before = server().count("/en/check/imp_callback");
        auto* p = static_cast<Panel_Signin*>(Show(PanelName::Panel_Signin));
        ASSERT_NE(p, nullptr);
        // Cleared after the dialog is up, so the toast found later belongs to this click and not
        // to the case before.
        log_.clear();
        Click(*p, "Btn_big");
        engine().step(adtest::kVideoSeconds + 0.5);
        // The count rises when the request reaches the server, while its answer is still on the
        // way. Waiting for isLoading to drop as well makes sure the dialog has dealt with the
        // answer.
        ASSERT_TRUE(run([&] { return server().count("/en/check/imp_callback") > before && !p->isLoading; }));
        engine().stepFrames(2);
        EXPECT_TRUE(log_.contains("请求异常,请稍后重试"));
        EXPECT_EQ(Open(PanelName::Panel_Signin), p) << "the dialog stays";
        ASSERT_FALSE(Sent("red_cash_dialog_click_get_failed").empty());
        // The whole property object is compared, so an extra property would fail as well as a
        // wrong reason.
        EXPECT_EQ(Sent("red_cash_dialog_click_get_failed").back(), (nlohmann::json{{"reason", c.reason}}));
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "0.00");
        // The dialog stayed open by design, so it has to be removed by hand before the next case
        // shows its own.
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_Signin);
        engine().stepFrames(1);
    }
}

using PiggyBank = DailyTest;

// Yesterday's coins decide the dialog's state. With 0 left from yesterday it shows today's 120 and
// offers nothing; with 500 it shows those 500 and the claim, whatever today's count is.
TEST_F(PiggyBank, ShowsTodaysCoinsUntilThereIsSomethingToClaim) {
    struct Case {
        int yesterday, today;
        const char* shown;
        bool claimable;
    } cases[] = {{0, 120, "120", false}, {500, 120, "500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The record is filled in before Show, because the dialog takes its texts and visible
        // parts from it when it opens.
        info().yesterday_reward_value = c.yesterday;
        info().today_reward_value = c.today;
        auto* p = static_cast<Panel_ccg*>(Show(PanelName::Panel_ccg));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(TextOf(*p, "coinVal"), c.shown);
        EXPECT_EQ(Part(*p, "lq").activeSelf(), c.claimable);
        // These three parts belong to the state without a claim and are visible exactly when lq is
        // hidden.
        for (const char* none : {"txtmr", "hui", "mrlq"}) EXPECT_EQ(Part(*p, none).activeSelf(), !c.claimable) << none;
        EXPECT_EQ(p->claimAnimated(), c.claimable);
        if (!c.claimable) {
            Click(*p, "Btn_get");
            // Time for the closing to run out before the panel is looked up.
            engine().step(0.6);
            EXPECT_EQ(Open(PanelName::Panel_ccg), nullptr) << "nothing to claim: the button only closes";
            EXPECT_EQ(server().count("/en/get/server_reward"), 0u);
        }
        // Needed for the claimable case, where nobody pressed the button; in the other case the
        // button has closed the panel already.
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_ccg);
        engine().stepFrames(1);
    }
}

// The first half claims with two quick taps and is paid once. The second half puts the coins back
// in the record and has the server refuse, which must change neither the balance nor the record.
TEST_F(PiggyBank, AClaimPaysTheServersAmountOnceAndARefusalPaysNothing) {
    info().yesterday_reward_value = 500;
    AnswerPaid("/en/get/server_reward", "0.05", "2.05");
    auto* p = static_cast<Panel_ccg*>(Show(PanelName::Panel_ccg));
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_get");
    Click(*p, "Btn_get");  // a second tap while the claim is out
    ASSERT_TRUE(run([&] { return !Open(PanelName::Panel_ccg); }));
    EXPECT_EQ(server().count("/en/get/server_reward"), 1u);
    // Reads the last request's body. The type travels as the string "4" and the id as the number
    // 1, and the comparisons keep that difference.
    const nlohmann::json sent = Body("/en/get/server_reward");
    EXPECT_EQ(sent["type"], "4");
    EXPECT_EQ(sent["red_envelope_id"], 1);
    // A paid claim empties yesterday's coins, which is what takes the claim away when the dialog
    // opens again.
    EXPECT_EQ(info().yesterday_reward_value, 0);
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "2.05");
    // The event reports the 500 coins claimed, though the record holds 0 by now.
    EXPECT_EQ(Sent("pig_page_get"), (std::vector<nlohmann::json>{{{"red_ticket_number", 500}}}));

    // The record still shows coins (say, an old copy): the server refuses the day's second claim.
    info().yesterday_reward_value = 500;
    AnswerRefused("/en/get/server_reward");
    p = static_cast<Panel_ccg*>(Show(PanelName::Panel_ccg));
    ASSERT_NE(p, nullptr);
    log_.clear();
    Click(*p, "Btn_get");
    // The count includes the first claim, so 2 means that this second request has arrived.
    ASSERT_TRUE(run([&] { return server().count("/en/get/server_reward") == 2 && !p->isLoading; }));
    EXPECT_TRUE(log_.contains("请求异常,请稍后重试"));
    EXPECT_EQ(Open(PanelName::Panel_ccg), p);
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "2.05");
    // A refusal leaves the coins in the record, so the claim is still on offer.
    EXPECT_EQ(info().yesterday_reward_value, 500);
}

using Badge = DailyTest;

// The badge remembers the last coin count it knew and shows the difference when the message
// arrives. Starting at 90 and growing to 120 gives "+30"; after the slide the remembered value is
// 120, so the next message would count from there.
TEST_F(Badge, ShowsHowMuchThePiggyBankGrewAndHidesAgain) {
    // Set before the component exists, because the first frame takes this count as the starting
    // value.
    info().today_reward_value = 90;
    engine::Node& n = engine().createNode("CggValue");
    for (const char* t : {"ccgValueb", "ccgValuev"}) n.createChild(t).addComponent<engine::ui::Text>();
    n.createChild("tishi").addComponent<engine::ParticleEffect>();
    auto& badge = n.addComponent<CggValue>();
    engine().stepFrames(1);
    EXPECT_FALSE(n.activeSelf());
    // The node is hidden at this point and still has to hear the message, so listening must not
    // depend on the node being active.
    MsgDispatcher::SendMsg(nullptr, msg::EventFlyCgg, {});
    EXPECT_FALSE(n.activeSelf()) << "nothing changed: nothing shown";
    info().today_reward_value = 120;
    MsgDispatcher::SendMsg(nullptr, msg::EventFlyCgg, {});
    EXPECT_TRUE(n.activeSelf());
    EXPECT_EQ(badge.ccgValueb->text(), "+30");
    EXPECT_EQ(badge.ccgValuev->text(), "+30");
    EXPECT_FLOAT_EQ(badge.ccgValueb->node().localPosition().x, CggValue::kStartX);
    // After the slide the number gives way to the particle effect, while the badge itself stays up
    // until kHideAfter has passed too.
    engine().step(CggValue::kSlide + 0.1);
    EXPECT_FALSE(badge.ccgValueb->node().activeSelf());
    EXPECT_TRUE(badge.ps->node().activeSelf());
    EXPECT_EQ(badge.value, 120);
    engine().step(CggValue::kHideAfter + 0.1);
    EXPECT_FALSE(n.activeSelf());
}

// Coming online takes a fresh starting value. The growth from 40 to 70 happened offline, so the
// later message at 100 counts 100 - 70 = 30.
TEST_F(Badge, OfflineItWaitsUntilTheGameIsOnline) {
    OfflineManager::Instance().isOffLine(true);
    info().today_reward_value = 40;
    engine::Node& n = engine().createNode("CggValue");
    // No text or particle children this time: the test looks at the node's visibility alone, and
    // the badge has to manage without them.
    n.addComponent<CggValue>();
    engine().stepFrames(1);
    info().today_reward_value = 70;
    MsgDispatcher::SendMsg(nullptr, msg::EventFlyCgg, {});
    EXPECT_FALSE(n.activeSelf()) << "not listening offline";
    OfflineManager::Instance().isOffLine(false);
    // The flag and the message go together: the flag is changed first so that whoever hears the
    // message already reads the new state.
    MsgDispatcher::SendMsg(nullptr, msg::EventChangeOffline, {});
    info().today_reward_value = 100;
    MsgDispatcher::SendMsg(nullptr, msg::EventFlyCgg, {});
    EXPECT_TRUE(n.activeSelf()) << "grew by 30 since it came online";
}

using Gold = DailyTest;

TEST_F(Gold, CloseButtonCloses) {
    PanelBase* p = Show(PanelName::Panel_Gold);
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_Close");
    // The panel is looked up after the closing has had time to finish.
    engine().step(0.6);
    EXPECT_EQ(Open(PanelName::Panel_Gold), nullptr);
}

// The first row has everything in place and each further row spoils one fact, so a condition
// dropped from the rule shows up as one failing row. The rule works on plain values and needs no
// engine.
TEST(DailyQueue, PiggyBankIsQueuedOnlyWithEverythingInPlace) {
    struct Case {
        PiggyFacts f;
        bool queued;
    } cases[] = {
        {{true, 2, true, 10}, true},  {{false, 2, true, 10}, false}, {{true, 1, true, 10}, false},
        {{true, 2, false, 10}, false}, {{true, 2, true, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(QueuePiggyBank(c.f), c.queued);
}

// The last two rows mark the limit: 2 draws of 3 still open the dialog, 3 of 3 do not.
TEST(DailyQueue, LotteryOpensByItselfOnlyAfterTheFirstGameAndBelowTheLimit) {
    struct Case {
        LotteryFacts f;
        bool opens;
    } cases[] = {
        {{true, false, 0, 3}, true}, {{false, false, 0, 3}, false}, {{true, true, 0, 3}, false},
        {{true, false, 3, 3}, false}, {{true, false, 2, 3}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoOpenLottery(c.f), c.opens);
}

}  // namespace
}  // namespace dailytest

namespace dailytest {
namespace {

// Taps at a control's centre through the real pointer path, as a finger would.
void TapAt(engine::Engine& e, engine::Node& n) {
    engine::Vec2 c[4];
    n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
    // Corners 0 and 2 lie opposite each other, so their average is the centre: (10, 20) and (110,
    // 60) give (60, 40).
    const engine::Vec2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    e.input().simulatePointerMove(at);
    // A frame after each step lets the engine take in the move, the press and the release one
    // after another.
    e.stepFrames(1);
    e.input().simulatePointerDown(at, engine::PointerButton::Left);
    e.stepFrames(1);
    e.input().simulatePointerUp(at, engine::PointerButton::Left);
    e.stepFrames(1);
}

// Click in the fixture calls the panel's handler directly and would succeed even with something
// lying over the button. This test goes through hit testing, so it fails if another element, such
// as the ad, takes the tap.
TEST_F(Signin, TheCloseButtonClosesUnderAFinger) {
    VideoReady();  // the native ad the dialog shows is loaded too
    PanelBase* p = Show(PanelName::Panel_Signin);
    ASSERT_NE(p, nullptr);
    TapAt(engine(), Part(*p, "Btn_Close"));
    engine().step(0.6);
    EXPECT_EQ(Open(PanelName::Panel_Signin), nullptr);
}

}  // namespace
}  // namespace dailytest
