// The lottery dialog: a spin's way from the button to the collected reward, checked on where the
// reels actually stop, the free first spin, the refusals, and the past-draws sheet.

#include <chrono>

#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/Panel_Lottery.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "tests/game/dialogs_daily/DailyFixture.h"

namespace dailytest {
namespace {

// Pins what the lottery depends on: the limits in the configuration, the clock at 14:20 on 1 May
// 2024 and a record freshly reset for that day. A test then changes the one value it is about.
class LotteryDialog : public DailyTest {
protected:
    void SetUp() override {
        DailyTest::SetUp();
        // A changed copy has no effect until saveCommConfig stores it.
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        cfg.rv_amount_limit = 50;
        cfg.lcukLottery_show = true;
        cfg.lcukLottery_maxNum = 5;
        CommHttpDataManager::Instance().saveCommConfig(cfg);
        LotteryManager& m = LotteryManager::Instance();
        m.SetClock(std::chrono::duration_cast<std::chrono::seconds>(
                       TimeUtils::LocalTime(2024, 5, 1, 14, 20).time_since_epoch()).count());
        // Has to follow SetClock, because the reset compares the record's day with the clock and
        // fills the draws up to that hour.
        m.DailyReset();
        m.EnsureLoaded();
    }
    // A failed Show gives null, which passes through the cast unchanged, so asserting on the
    // result is enough.
    Panel_Lottery* ShowLottery() { return static_cast<Panel_Lottery*>(Show(PanelName::Panel_Lottery)); }
    // Runs until the reward pop-up shows (the reels take about four seconds).
    bool SpinToEnd(Panel_Lottery& p) {
        // False means the pop-up did not appear within the frames run() allows.
        return run([&] { return Part(p, "RedOpen").activeSelf(); });
    }
    static int RedReels(Panel_Lottery& p) {
        int red = 0;
        // Reads where the reels stand now, so the result counts only after they have stopped.
        for (ScollToDraw* r : p.reels) red += r && r->CentreSymbol() == ScollToDraw::kRedPicture;
        return red;
    }
    // The live record, not a copy: setting today_usage_num through it decides whether the next
    // spin is free.
    LotteryData& record() { return LotteryManager::Instance().lotteryData; }
};

// The amounts sit on both sides of each border: 0.0299 is 299 coupons and one red reel, 0.03 is
// 300 and two, 0.0499 is 499 and still two, 0.05 is 500 and three. Rounding the amount the wrong
// way would move a row across a border. Reels, picture and text must all agree with that one
// amount.
TEST_F(LotteryDialog, TheServersAmountDecidesHowManyReelsStopOnRed) {
    struct Case {
        const char* money;
        int coupons;
        int red;
        const char* picture;
    } cases[] = {{"0.0299", 299, 1, "img_s"}, {"0.03", 300, 2, "img_m"}, {"0.0499", 499, 2, "img_m"}, {"0.05", 500, 3, "img_b"}};
    DataManager::addRv();  // has watched a video before: today's first spin is free
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        // The previous case counted its spin. Back at 0, this one is again the day's first and
        // needs no video.
        record().today_usage_num = 0;
        AnswerPaid("/en/check/imp_callback", c.money, "3.21");
        Panel_Lottery* p = ShowLottery();
        ASSERT_NE(p, nullptr);
        // The close button appears with a delay after the dialog opens, so it is looked for only
        // now.
        engine().step(2.1);
        ASSERT_TRUE(Part(*p, "Btn_Close").activeSelf());
        Click(*p, "Btn_yj");
        EXPECT_FALSE(Part(*p, "Btn_yj").activeSelf());
        EXPECT_FALSE(Part(*p, "Btn_Close").activeSelf()) << "no way out while the reels run";
        // The reels take several seconds and the answer has to arrive as well, so this waits for
        // the pop-up and not for a fixed time.
        ASSERT_TRUE(SpinToEnd(*p));
        EXPECT_EQ(p->coupons(), c.coupons);
        EXPECT_EQ(RedReels(*p), c.red);
        for (const char* pic : {"img_s", "img_m", "img_b"}) EXPECT_EQ(Part(*p, pic).activeSelf(), std::string(pic) == c.picture) << pic;
        EXPECT_EQ(TextOf(*p, "CurrentValue"), std::to_string(c.coupons));
        EXPECT_EQ(TextOf(*p, "TotalValue"), "总金额:3.21元");
        EXPECT_EQ(record().today_usage_num, 1);
        EXPECT_TRUE(Part(*p, "img_yj").activeSelf());
        ASSERT_FALSE(CommHttpManager::Instance().savedUserData().empty());
        // The newest entry must be the lottery record, as the spin has just changed its count.
        EXPECT_EQ(CommHttpManager::Instance().savedUserData().back().key, "LotteryData") << "stored after the spin";
        Click(*p, "Btn_Open_Close");
        EXPECT_FALSE(Part(*p, "RedOpen").activeSelf());
        EXPECT_TRUE(Part(*p, "Btn_yj").activeSelf());
        // The balance is the server's 3.21 after each case; it does not grow with the four wins.
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney().format(2), "3.21");
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_Lottery);
        engine().stepFrames(1);
    }
    EXPECT_EQ(Sent("luckLottery_redcash_get").back()["red_ticket_number"], 500);
    // Four spins, one request each: showing and closing the pop-up asks the server nothing.
    EXPECT_EQ(server().count("/en/check/imp_callback"), 4u);
}

// Whether a spin is free shows in the requests: a free spin asks the server at once, a paid one
// asks nothing until a video has been watched.
TEST_F(LotteryDialog, OnlyAFirstSpinByAPlayerWhoWatchedBeforeIsFree) {
    struct Case {
        const char* name;
        int todayUsage;
        bool watchedBefore;  // the cases run in this order: the count only grows
        bool free;
    } cases[] = {{"first spin, never watched", 0, false, false},
                 {"first spin, watched before", 0, true, true},
                 {"second spin", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adds a video for the second case and leaves the count alone in the third, where it is
        // already 1.
        if (c.watchedBefore && DataManager::getRvCount() == 0) DataManager::addRv();
        record().today_usage_num = c.todayUsage;
        AnswerPaid("/en/check/imp_callback", "0.01", "1.00");
        const std::size_t before = server().count("/en/check/imp_callback");
        Panel_Lottery* p = ShowLottery();
        ASSERT_NE(p, nullptr);
        // Noted before the click, because playing the video may use it up and change the answer.
        const bool videoReady = AdManager::Instance().hasRewardAd();
        log_.clear();
        Click(*p, "Btn_yj");
        if (c.free) {
            ASSERT_TRUE(SpinToEnd(*p));
        } else {
            // A paid spin waits for a video: none ready is the toast, a ready one plays first.
            engine().step(adtest::kVideoSeconds / 3);
            // Toast and video exclude each other: without a video the toast must appear, with one
            // it must not.
            EXPECT_EQ(log_.contains("网络异常"), !videoReady);
        }
        EXPECT_EQ(server().count("/en/check/imp_callback") - before, c.free ? 1u : 0u);
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_Lottery);
        engine().stepFrames(1);
    }
}

// With one spin already used today the next costs a video. The request may go out only after the
// video has ended, so the test looks once in the middle and once after the end.
TEST_F(LotteryDialog, APaidSpinWaitsForTheVideo) {
    record().today_usage_num = 1;
    VideoReady();
    AnswerPaid("/en/check/imp_callback", "0.05", "1.05");
    Panel_Lottery* p = ShowLottery();
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_yj");
    engine().step(adtest::kVideoSeconds / 2);
    EXPECT_EQ(server().count("/en/check/imp_callback"), 0u) << "not while the video plays";
    // Half a length and now a full one make one and a half, safely past the end of the video.
    engine().step(adtest::kVideoSeconds);
    ASSERT_TRUE(SpinToEnd(*p));
    EXPECT_EQ(RedReels(*p), 3);
    // The spin is counted on top of the one already in the record: 1 + 1 = 2.
    EXPECT_EQ(record().today_usage_num, 2);
}

// The first two cases are stopped on the device before any request; the third is stopped by the
// server. Afterwards the dialog must be usable again in each of them, with no spin counted. The 50
// videos of the second case are exactly the limit set in SetUp.
TEST_F(LotteryDialog, RefusalsAndFailuresBringTheButtonsBack) {
    struct Case {
        const char* name;
        std::function<void(bool on)> arrange;
        const char* toast;
        bool asks;  // the server is asked (and refuses)
    } cases[] = {
        {"flagged by the risk check", [](bool on) { CommDataManager::Instance().setRiskCheckFlag(on ? 1 : 0); }, "检测到您是不合法用户", false},
        {"videos used up", [](bool on) { CommHttpManager::Instance().MZeroCacheInfo.dayRvCount = on ? 50 : 0; }, "今日广告次数已用完请明日再来", false},
        {"server refuses", [](bool) {}, "请求异常,请稍后重试", true},
    };
    // Makes the spin free, so the third case reaches the server without a video in between.
    DataManager::addRv();
    // Set for the whole table, though it matters only to the third case: for the first two, a
    // request would show in the count.
    AnswerRefused("/en/check/imp_callback");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arranged before the dialog opens and undone at the end of the pass, since the values
        // live in singletons and would stop the next case too.
        c.arrange(true);
        const std::size_t before = server().count("/en/check/imp_callback");
        Panel_Lottery* p = ShowLottery();
        ASSERT_NE(p, nullptr);
        log_.clear();
        Click(*p, "Btn_yj");
        if (c.asks) {
            // Only the case that asks has to wait for an answer; the others are decided during the
            // click.
            ASSERT_TRUE(run([&] { return server().count("/en/check/imp_callback") > before && !p->spinRunning(); }));
        }
        EXPECT_TRUE(log_.contains(c.toast));
        EXPECT_FALSE(p->spinRunning());
        EXPECT_TRUE(Part(*p, "Btn_yj").activeSelf());
        EXPECT_EQ(record().today_usage_num, 0) << "nothing counted";
        EXPECT_EQ(server().count("/en/check/imp_callback") - before, c.asks ? 1u : 0u);
        c.arrange(false);
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_Lottery);
        engine().stepFrames(1);
    }
}

// Opening the sheet must fill it with ten draws, and opening it again must reuse them without
// adding ten more.
TEST_F(LotteryDialog, PastDrawsShowTenRowsUnderTheGrandPrize) {
    Panel_Lottery* p = ShowLottery();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(TextOf(*p, "txt_name_b").empty()) << "the latest winner";
    Click(*p, "Btn_wq");
    EXPECT_TRUE(Part(*p, "Rew_list").activeSelf());
    // The clock stands at 1 May 2024, so two days back is 29 April. The first ten characters are
    // the date, and the rest of the text is left open.
    EXPECT_EQ(TextOf(*p, "txt_timer_l").substr(0, 10), "2024-04-29") << "a new player's grand prize is two days old";
    int rows = 0;
    // The rows are siblings of list_item, so its parent is the container to count in.
    engine::Node* content = Part(*p, "list_item").parent();
    for (const auto& c : content->children()) {
        // Hidden children of the container are not rows the player sees.
        if (!c->activeSelf()) continue;
        ++rows;
        auto* t = c->findInChildren("txt_str")->getComponent<engine::ui::Text>();
        EXPECT_NE(t->text().find("红包券"), std::string::npos) << t->text();
    }
    EXPECT_EQ(rows, 10);
    Click(*p, "Btn_wq");  // again: the same ten rows
    rows = 0;
    // activeSelf adds 1 for each visible row.
    for (const auto& c : content->children()) rows += c->activeSelf();
    EXPECT_EQ(rows, 10);
    Click(*p, "Btn_list_Close");
    EXPECT_FALSE(Part(*p, "Rew_list").activeSelf());
}

}  // namespace
}  // namespace dailytest

namespace dailytest {
namespace {

// The server pays an impression once, so a free spin on an impression already paid is refused;
// the day's next spin then goes behind a video instead of asking the same way again.
TEST_F(LotteryDialog, ARefusedFreeSpinPutsTheNextOneBehindAVideo) {
    // A video watched earlier makes the first spin free, so the first click asks the server
    // directly.
    DataManager::addRv();
    AnswerRefused("/en/check/imp_callback");
    Panel_Lottery* p = ShowLottery();
    ASSERT_NE(p, nullptr);
    Click(*p, "Btn_yj");
    // The spin must be over before the next click, otherwise that click would meet a running spin.
    ASSERT_TRUE(run([&] { return server().count("/en/check/imp_callback") == 1 && !p->spinRunning(); }));
    // Drops the refusal's messages, so the text looked for below comes from the second click.
    log_.clear();
    Click(*p, "Btn_yj");
    engine().step(1.0);
    // Had the second click taken the free way again, the server would have been asked a second
    // time.
    EXPECT_EQ(server().count("/en/check/imp_callback"), 1u) << "not the free way again";
    // Either there was no video and the toast said so, or one is ready; both fit a spin that now
    // costs a video.
    EXPECT_TRUE(log_.contains("网络异常") || AdManager::Instance().hasRewardAd());
}

}  // namespace
}  // namespace dailytest
