// The lottery's rules on the lottery clock: the day's feed, the grand prize, the past draws, the
// daily reset, the pool, the record's reader and the dialog's small rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "game/dialogs/lottery/LotteryData.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/LotteryRules.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/msg/EventHandler.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpManager.h"
#include "tests/support/EngineFixture.h"

namespace {

// The lottery clock is set in Unix seconds, while the tests speak of local times. Converting
// through LocalTime keeps "2024-05-01" the same day in any time zone.
int64_t unixOf(int y, int mo, int d, int h, int mi) {
    return std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::LocalTime(y, mo, d, h, mi).time_since_epoch()).count();
}

class LotteryRules : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each test starts with new managers, so no record, clock or saved data carries over from
        // another test.
        Singletons::resetAll();
    }
    void TearDown() override {
        // The managers go before the engine does, the reverse of SetUp.
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    LotteryManager& m() { return LotteryManager::Instance(); }
    // The lottery clock at that local time, the record as given.
    void At(int h, int mi, int d = 1) { m().SetClock(unixOf(2024, 5, d, h, mi)); }
    int count(LotteryType t) const {
        const auto& r = LotteryManager::Instance().lotteryData.rewardDoc.rewards;
        // Looks at the day's list only; the grand prize kept in bigReward is not included.
        return static_cast<int>(std::count_if(r.begin(), r.end(), [t](const RewardDoc& d) { return d.type() == t; }));
    }
};

// Groups are counted from the right, so 1234567 becomes 1,234,567. A minus sign is not a digit and
// gets no comma after it, text with a letter in it passes unchanged, and the suffix is appended
// even to an empty number.
TEST_F(LotteryRules, NumFormatGroupsDigitsByThree) {
    struct Case {
        const char* num;
        const char* sub;
        const char* want;
    } cases[] = {{"1000", "", "1,000"},         {"999", "", "999"},     {"200000000", "", "200,000,000"},
                 {"0", "红包券", "0红包券"}, {"1234567", "", "1,234,567"}, {"-12345", "", "-12,345"},
                 {"12a", "", "12a"},            {"", "x", "x"}};
    for (const Case& c : cases) EXPECT_EQ(LotteryManager::NumFormat(c.num, c.sub), c.want) << c.num;
}

// The borders are 300 and 500: 299 is tier 1, 300 tier 2, 499 still tier 2 and 500 tier 3. Chance
// may choose which reels turn red but not how many, so the count has to hold for every seed.
TEST_F(LotteryRules, TiersByCouponsAndExactlyThatManyRedReels) {
    struct Case {
        int coupons;
        int tier;
    } cases[] = {{0, 1}, {299, 1}, {300, 2}, {499, 2}, {500, 3}, {35000, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(lottery::Tier(c.coupons), c.tier) << c.coupons;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            // A generator of its own for each seed makes a failing case repeatable from the seed
            // in the message.
            engine::Random rnd(seed);
            const auto red = lottery::RedReels(c.tier, rnd);
            EXPECT_EQ(std::count(red.begin(), red.end(), true), c.tier) << c.coupons << " seed " << seed;
        }
    }
}

// Both conditions have to hold for a free spin: no spin today and at least one video ever. The row
// with five videos still needs one more because a spin has been used.
TEST_F(LotteryRules, FreeFirstSpinOnlyForAPlayerWhoWatchedAVideo) {
    struct Case {
        int todayUsage, rvCount;
        bool needsVideo;
    } cases[] = {{0, 1, false}, {0, 0, true}, {1, 5, true}, {2, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(lottery::SpinNeedsVideo(c.todayUsage, c.rvCount), c.needsVideo) << c.todayUsage << "/" << c.rvCount;
}

// Up to five characters stay whole; longer names keep three and get dots. The five Chinese
// characters take 15 bytes in UTF-8, so a rule counting bytes would cut that name, perhaps in the
// middle of a character.
TEST_F(LotteryRules, NamesAreCutByCharactersNotBytes) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {{"王小明", "王小明"}, {"快乐每一天", "快乐每一天"}, {"夜空中最亮的星", "夜空中..."}, {"abcdefg", "abc..."}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(lottery::CutName(c.in), c.want) << c.in;
}

// 24 hours with two draws each make 48. The sets collect slots, names and pictures, and a size of
// 48 proves that none of them repeats.
TEST_F(LotteryRules, ADayHas48DrawsAtMost28OfThemTwoPercent) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        engine().random().seed(seed);
        // Throws away the previous seed's record, so DailyReset has to build a new feed from the
        // seed just set.
        Singletons::resetAll();
        // Seeds 1 to 30 run through all 24 hours, so the feed is also built with few, many or no
        // draws already past.
        At(static_cast<int>(seed % 24), 10);
        m().DailyReset();
        const auto& rewards = m().lotteryData.rewardDoc.rewards;
        ASSERT_EQ(rewards.size(), 48u) << "seed " << seed;
        EXPECT_LE(count(LotteryType::percentage2), LotteryManager::kMax2Percent) << "seed " << seed;
        std::set<std::pair<int, int>> slots;
        std::set<std::string> names, icons;
        for (const RewardDoc& d : rewards) {
            slots.insert({d.hour, d.bout});
            names.insert(d.name);
            icons.insert(d.icon);
            EXPECT_EQ(d.date, "2024-05-01");
            // Draw 1 of an hour falls in minutes 5 to 24, draw 2 in minutes 35 to 54.
            const int from = d.bout == 1 ? 5 : 35;
            EXPECT_TRUE(d.minute >= from && d.minute < from + 20) << d.minute;
            const int icon = std::stoi(d.icon);
            // 72 pictures are enough for 48 draws without using one twice.
            EXPECT_TRUE(icon >= 1 && icon <= 72) << d.icon;
        }
        EXPECT_EQ(slots.size(), 48u) << "every hour has its two draws";
        EXPECT_EQ(names.size(), 48u) << "a name is used once a day";
        EXPECT_EQ(icons.size(), 48u) << "a picture is used once a day";
    }
}

// A new player should find a past grand prize to look at but none in today's list. It is dated 29
// April, two days before the clock, and is already counted with an amount.
TEST_F(LotteryRules, ANewPlayersFirstDayHasNoGrandPrizeButOneDatedTwoDaysEarlier) {
    At(15, 40);
    m().DailyReset();
    const LotteryData& d = m().lotteryData;
    EXPECT_EQ(d.date, "2024-05-01");
    EXPECT_TRUE(d.first_Login_game);
    EXPECT_EQ(count(LotteryType::percentage15), 0);
    ASSERT_TRUE(d.rewardDoc.bigReward);
    EXPECT_EQ(d.rewardDoc.bigReward->date, "2024-04-29");
    // Its hour also lies before the present hour of 15.
    EXPECT_LT(d.rewardDoc.bigReward->hour, 15);
    EXPECT_TRUE(d.rewardDoc.bigReward->isCount);
    EXPECT_GT(d.rewardDoc.bigReward->rewardNum, 0);
    ASSERT_EQ(CommHttpManager::Instance().savedUserData().size(), 1u) << "the new record is stored";
    EXPECT_EQ(CommHttpManager::Instance().savedUserData()[0].key, "LotteryData");
}

// The days are counted from 1 May: 25 April is six days back and keeps the old prize, 24 April is
// seven and brings a new one. A date in the future or one that cannot be read also brings a new
// one, so a spoiled record cannot block the prize for good.
TEST_F(LotteryRules, TheGrandPrizeComesBackAfterAWeek) {
    struct Case {
        const char* bigDate;
        bool newToday;
    } cases[] = {{"2024-04-25", false}, {"2024-04-24", true}, {"2024-05-03", true}, {"not a day", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bigDate);
        Singletons::resetAll();
        At(9, 0);
        // Fetched after resetAll, because a reference from the previous pass would belong to a
        // manager that is gone.
        LotteryData& d = m().lotteryData;
        // Yesterday's date makes this a returning player on a new day. Without it the reset would
        // treat the record as a new player's.
        d.date = "2024-04-30";
        RewardDoc big;
        big.rewardType = 2;
        big.date = c.bigDate;
        d.rewardDoc.bigReward = big;
        m().DailyReset();
        EXPECT_EQ(count(LotteryType::percentage15), c.newToday ? 1 : 0);
        // A new grand prize takes the place of one of the 48 draws and does not add a 49th.
        EXPECT_EQ(d.rewardDoc.rewards.size(), 48u);
        EXPECT_EQ(d.rewardDoc.bigReward->date, c.newToday ? "2024-05-01" : c.bigDate);
    }
}

// Two things are decided separately: the date decides whether the day's count and feed start over,
// and the pool's size decides whether the pool does. A clock set back counts as a new day and is
// logged as well.
TEST_F(LotteryRules, DailyResetKeepsTheDayAndRestartsThePool) {
    struct Case {
        const char* name;
        const char* recordDate;
        int totalNum;
        int todayAfter;
        bool newFeed;
        bool logged;  // the server day is before the record's
    } cases[] = {
        {"same day", "2024-05-01", 300000000, 3, false, false},
        {"next day", "2024-04-30", 300000000, 0, true, false},
        {"clock went back", "2024-05-02", 300000000, 0, true, true},
        {"pool at max", "2024-05-01", 450000000, 3, false, false},
        {"pool at min", "2024-05-01", 150000000, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Singletons::resetAll();
        log_.clear();
        At(12, 0);
        LotteryData& d = m().lotteryData;
        d.date = c.recordDate;
        d.today_usage_num = 3;
        d.total_usage_num = 9;
        d.rewardDoc.totalNum = c.totalNum;
        // One blank draw marks the old feed: if it survives there is 1 entry, and if a new feed
        // was built there are 48.
        d.rewardDoc.rewards.push_back(RewardDoc{});
        m().DailyReset();
        EXPECT_EQ(d.date, "2024-05-01");
        EXPECT_EQ(d.today_usage_num, c.todayAfter);
        // The lifetime count survives each of these resets.
        EXPECT_EQ(d.total_usage_num, 9);
        EXPECT_EQ(d.rewardDoc.rewards.size(), c.newFeed ? 48u : 1u);
        EXPECT_EQ(log_.contains("before the record's day"), c.logged);
        // A new feed pays its past draws from the pool before it restarts.
        const bool low = c.newFeed || c.totalNum >= LotteryManager::max || c.totalNum <= LotteryManager::min;
        // A pool at either end starts again from min, so 450000000 falls back to 150000000, while
        // 300000000 on the same day stays where it is.
        const int from = low ? LotteryManager::min : c.totalNum;
        // A lower bound and not an exact value; together with the next line it says that the pool
        // lies between its starting point and the top.
        EXPECT_GE(d.rewardDoc.totalNum, from);
        EXPECT_LT(d.rewardDoc.totalNum, LotteryManager::max);
    }
}

TEST_F(LotteryRules, DrawsStillToComeHaveNoAmountYet) {
    At(10, 40);
    // An empty date matches no day, so the reset is sure to build a new feed.
    m().lotteryData.date = "";
    m().DailyReset();
    for (const RewardDoc& d : m().lotteryData.rewardDoc.rewards) {
        // Bout 1 of the current hour is over at 10:40; bout 2 is not.
        const bool past = d.hour < 10 || (d.hour == 10 && d.bout == 1);
        // Counted and having an amount go together. At 10:40 that holds for the 20 draws of hours
        // 0 to 9 and the first of hour 10, 21 in all.
        EXPECT_EQ(d.isCount, past) << d.hour << ":" << d.bout;
        EXPECT_EQ(d.rewardNum > 0, past) << d.hour << ":" << d.bout;
    }
}

// Whole past hours supply the list, two draws each. At hour 3 these are 3 * 2 = 6 and yesterday
// fills the other four; at hour 14 there are 28, so ten are today's; at hour 0 all ten are
// yesterday's.
TEST_F(LotteryRules, PastDrawsAreTenNewestFirstAndYesterdaysAreMadeOnce) {
    struct Case {
        int hour;
        int today;  // how many of the ten are today's
    } cases[] = {{0, 0}, {3, 6}, {14, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        Singletons::resetAll();
        At(c.hour, 50);
        m().DailyReset();
        const std::vector<RewardDoc> past = m().GetRewards();
        ASSERT_EQ(past.size(), 10u);
        // Measured after the first call, which may have added yesterday's draws; the second call
        // must find them and add none.
        const std::size_t size = m().lotteryData.rewardDoc.rewards.size();
        int todays = 0;
        for (std::size_t i = 0; i < past.size(); ++i) {
            const RewardDoc& d = past[i];
            EXPECT_TRUE(d.isCount);
            EXPECT_GT(d.rewardNum, 0);
            if (d.date == "2024-05-01") {
                ++todays;
                // The current hour is left out, even at minute 50 when its second draw is over.
                EXPECT_LT(d.hour, c.hour);
            } else {
                EXPECT_EQ(d.date, "2024-04-30");
            }
            // Hours are compared within one date only: stepping back from today to yesterday, the
            // hour jumps up again.
            if (i > 0 && d.date == past[i - 1].date) {
                EXPECT_LE(d.hour, past[i - 1].hour) << "newest first";
            }
        }
        EXPECT_EQ(todays, c.today);
        EXPECT_EQ(m().GetRewards().size(), 10u);
        EXPECT_EQ(m().lotteryData.rewardDoc.rewards.size(), size) << "opening the list again adds nothing";
    }
}

// At 9:10 the second draw of hour 8 is the last one of the hour before, so it is the winner shown.
TEST_F(LotteryRules, LatestWinnerIsLastHoursSecondDraw) {
    At(9, 10);
    m().DailyReset();
    const RewardDoc last = m().GetLastReward();
    EXPECT_EQ(last.hour, 8);
    EXPECT_EQ(last.bout, 2);
    EXPECT_TRUE(last.isCount);
    EXPECT_FALSE(last.NameStr().empty());
}

// Listens to the pool's message while ticking by hand. Each tick adds a fraction of the distance
// to the top, so growth slows as the pool fills and stops when it gets there.
TEST_F(LotteryRules, PoolGrowsAndIsAnnouncedEverySecondTick) {
    engine::Node& n = engine().createNode("listener");
    auto& h = n.addComponent<EventHandler>();
    std::vector<std::string> heard;
    // The callback keeps the texts in the order they arrive, which the comparison below relies on.
    h.Handler([&](EventDef ev, LogicEvent& le) {
        if (ev == EventDef::LotteryMoney) heard.push_back(le.StrParam0());
    });
    h.RegisterEvent(EventDef::LotteryMoney);
    m().lotteryData.rewardDoc.totalNum = 200000000;
    for (int i = 0; i < 4; ++i) m().PoolTick();
    // (450000000 - t) * 0.0000125, cut, each tick: 3125 then 3124, 3124, 3124.
    EXPECT_EQ(m().lotteryData.rewardDoc.totalNum, 200012497);
    // The running totals are 200003125, 200006249, 200009373 and 200012497; the second and fourth
    // are announced.
    EXPECT_EQ(heard, (std::vector<std::string>{"200006249", "200012497"}));
    // At the top the distance is 0 and so is the growth.
    m().lotteryData.rewardDoc.totalNum = LotteryManager::max;
    m().PoolTick();
    EXPECT_EQ(m().lotteryData.rewardDoc.totalNum, LotteryManager::max) << "the pool stops at its top";
}

// Writes a full record, reads it and writes it again. Equal texts show that nothing written is
// lost on the way, without comparing the structures field by field.
TEST_F(LotteryRules, RecordReadsBackAsWritten) {
    At(18, 5);
    m().DailyReset();
    m().GetRewards();
    LotteryData& d = m().lotteryData;
    d.today_usage_num = 2;
    d.total_usage_num = 7;
    std::vector<std::string> problems;
    const LotteryData back = ReadLotteryData(WriteLotteryData(d), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(WriteLotteryData(back), WriteLotteryData(d));
    // Names are looked at once more in readable form, since two equally wrong texts would pass the
    // comparison above.
    EXPECT_EQ(back.rewardDoc.rewards.front().NameStr(), d.rewardDoc.rewards.front().NameStr());
}

// The smaller the damage, the more survives. Text that is no object yields a default record, a
// field of the wrong type falls back to its default, and a draw of unknown type is dropped while
// its neighbour and the day's count of 2 are kept.
TEST_F(LotteryRules, ABadStoredRecordKeepsWhatItCanAndNamesTheProblem) {
    struct Case {
        const char* name;
        const char* text;
        const char* problem;
        int today;     // today_usage_num read
        int rewards;   // draws kept
    } cases[] = {
        {"not JSON", "{today_usage_num: 3", "not JSON", 0, 0},
        {"not an object", "[1, 2]", "not a JSON object", 0, 0},
        {"wrong type", R"({"today_usage_num": "3", "total_usage_num": 4, "date": "2024-05-01"})", "today_usage_num has the wrong type", 0, 0},
        {"unknown rewardType", R"({"today_usage_num": 2, "rewardDoc": {"rewards": [{"rewardType": 7, "hour": 1, "bout": 1}, {"rewardType": 1, "hour": 2, "bout": 2}]}})",
         "unknown rewardType 7", 2, 1},
        {"names not a list", R"({"today_usage_num": 1, "rewardDoc": {"names": "x"}})", "names has the wrong type", 1, 0},
        {"rewardDoc not an object", R"({"today_usage_num": 1, "rewardDoc": 5})", "rewardDoc has the wrong type", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        const LotteryData d = ReadLotteryData(c.text, problems);
        // One fault, one message: a reader that reported the same fault twice or stopped over a
        // follow-up error would fail here.
        ASSERT_EQ(problems.size(), 1u);
        // Searches for a part of the message, which leaves the words around it free to change.
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(d.today_usage_num, c.today);
        EXPECT_EQ(static_cast<int>(d.rewardDoc.rewards.size()), c.rewards);
    }
}

// At 2:00 today has four finished draws from hours 0 and 1, so the list of ten needs six from
// yesterday, each with a name.
TEST_F(LotteryRules, AFeedWhoseNamesRanOutStartsTheListAgain) {
    At(2, 0);  // the past draws need yesterday's
    m().DailyReset();
    // Emptied after the reset, so the shortage first shows when GetRewards makes yesterday's
    // draws.
    m().lotteryData.rewardDoc.names.clear();
    log_.clear();
    const std::vector<RewardDoc> past = m().GetRewards();
    ASSERT_EQ(past.size(), 10u);
    for (const RewardDoc& d : past) EXPECT_FALSE(d.NameStr().empty());
    // Logged once although several names are taken: the list is refilled at the first shortage and
    // then serves the rest.
    EXPECT_EQ(log_.count("names ran out"), 1);
}

// A reel of n pictures under a node, set up as the dialog does.
ScollToDraw& MakeReel(engine::Engine& e, int n) {
    engine::Node& reel = e.createNode("scoll");
    for (int j = 0; j < n; ++j) reel.createChild("img" + std::to_string(j)).addComponent<engine::ui::Image>();
    auto& s = reel.addComponent<ScollToDraw>();
    // Called once the pictures are in place, because the reel sets itself up from its children.
    s.SetUp();
    return s;
}

// Runs the reel for real and looks at where it comes to rest, for several reel lengths, seeds and
// both kinds of stop. The answer from CentreSymbol is backed by the position of the pictures
// themselves.
TEST_F(LotteryRules, AReelStopsWithTheWantedSymbolInTheCentre) {
    for (int n : {5, 6, 7}) {
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            for (bool red : {true, false}) {
                SCOPED_TRACE("n " + std::to_string(n) + " seed " + std::to_string(seed) + (red ? " red" : " plain"));
                // Seeded before the reel is made, so its pictures and its run repeat for the seed
                // named in the trace.
                engine().random().seed(seed);
                ScollToDraw& reel = MakeReel(engine(), n);
                if (reel.redIndex() < 0 || reel.bigIndex() < 0) continue;  // five pictures may miss one
                bool stopped = false;
                reel.DrawFun(red, [&] { stopped = true; });
                engine().step(2.9);
                // The reel must still be running after 2.9 s.
                EXPECT_FALSE(stopped) << "not before its time";
                // The exact stopping moment is left open, with 600 further frames as the bound; a
                // reel that does not stop fails the assertion instead of hanging the test.
                for (int f = 0; f < 600 && !stopped; ++f) engine().stepFrames(1);
                ASSERT_TRUE(stopped);
                engine().step(0.2);
                // Finds the picture closest to height 0, the pay line. Its distance must be zero,
                // so a reel that halts between two pictures is caught.
                float nearest = 1e9f;
                for (const auto& c : reel.node().children()) nearest = std::min(nearest, std::fabs(c->localPosition().y));
                EXPECT_FLOAT_EQ(nearest, 0.f) << "a picture rests exactly on the pay line";
                const std::string centre = reel.CentreSymbol();
                if (red) {
                    EXPECT_EQ(centre, "6");
                } else {
                    // A plain stop shows neither "6" nor "5", so it cannot be taken for one of the
                    // special pictures.
                    EXPECT_TRUE(centre != "6" && centre != "5") << centre;
                }
                reel.node().destroy();
                // Lets a frame pass after the removal before the next reel is built.
                engine().stepFrames(1);
            }
        }
    }
}

}  // namespace
