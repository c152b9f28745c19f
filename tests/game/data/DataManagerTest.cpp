// Start and login bookkeeping with its analytics milestones, ad counters, levels, switches, the
// older float balance and the keys no other part uses. Each "start" is a new run of the game on
// the same store (the engine and its database are closed and reopened).

#include "game/data/DataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/cashout/WithDrawManager.h"
#include "game/data/DateText.h"
#include "game/data/LocalStore.h"
#include "game/data/RewardNewManager.h"
#include "tests/game/data/StoreFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Shaped like the server's login record: the fields the first-login bookkeeping reads.
struct LoginRecord {
    // Seconds since the Unix epoch, as start() fills them from to_time_t; created_at is the moment
    // the account was made.
    int64_t created_at = 0;
    int64_t login_at = 0;
    // With 1 the first login also sends the "Reg" event; with 0 the creation day is still recorded
    // but no event goes out.
    int is_register = 0;
};

// Counts exact matches of one name in the attribution events, for tests where other milestones may
// be sent in the same start.
int countAf(const std::string& name) {
    Strings af = datatest::StoreTest::afEvents();
    return static_cast<int>(std::count(af.begin(), af.end(), name));
}

class Starts : public datatest::StoreTest {
protected:
    // A new run: what the start-up object does, then the login answer when there is one.
    void start(std::optional<int> isRegister = std::nullopt) {
        // The order is that of a real run: reopen the store, note the login time, count the start,
        // and only then handle the login answer. The events compared after start() are those of
        // this run, because the restart comes first.
        restart();
        DataManager::setLoginTime();
        // The argument is added to the stored count, not stored as the count: five calls with 1
        // leave StartCount() at 5.
        DataManager::StartCount(1);
        if (isRegister) {
            // The account is created 60 seconds before the login, so a start at 10:00:00 records
            // 09:59:00 as the creation time.
            int64_t now = std::chrono::system_clock::to_time_t(TimeUtils::Now());
            DataManager::setCreateTime(LoginRecord{now - 60, now, *isRegister});
        }
    }
};

// Login days are counted by calendar date, not by elapsed hours, so twenty seconds across midnight
// make a second day. The third day is also the third start, which is why the session event and the
// day event arrive together.
TEST_F(Starts, LoginDaysAcrossThreeDaysWithTheirEvents) {
    struct Day {
        int y, mo, d, h, mi;
        Strings af;
        int loginDays;
    } days[] = {
        {2024, 3, 7, 23, 59, {"Reg"}, 1},
        // Twenty seconds later, past midnight: the next day.
        {2024, 3, 8, 0, 0, {"day2open", "day2_open"}, 2},
        {2024, 3, 9, 12, 0, {"sessions_3", "sessions_3", "day3_open"}, 3},
    };
    for (const Day& day : days) {
        SCOPED_TRACE(DateText::DayText(DateText::Day{day.y, day.mo, day.d}));
        // The late start gets second 50 and the others second 10, which gives 23:59:50 and then
        // 00:00:10.
        setNow(day.y, day.mo, day.d, day.h, day.mi, day.h == 23 ? 50 : 10);
        start(1);
        EXPECT_EQ(afEvents(), day.af);
        EXPECT_EQ(DataManager::LoginDayNum(), day.loginDays);
        EXPECT_EQ(lastUserSet("total_logindays"), day.loginDays);
        // There is one start on each day here, so the number of logins equals the number of login
        // days.
        EXPECT_EQ(lastUserSet("total_logintimes"), day.loginDays);
    }
    // The day count rests on this list of dates, which holds each login day once, in order and
    // joined by commas.
    EXPECT_EQ(LocalStore::getString(DataManager::Tagged("key_login_day_num")), "2024-03-07,2024-03-08,2024-03-09");
}

// Starts and login days are separate counts: five starts within one day raise the first to 5 and
// leave the second at 1. The session event goes out on the third and fifth start only, and twice
// each time.
TEST_F(Starts, ThreeStartsOnOneDaySendSessions3TwiceOnTheThird) {
    const Strings expected[] = {{"Reg"}, {}, {"sessions_3", "sessions_3"}, {}, {"sessions_5", "sessions_5"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        // Five half hours stay within the same date, so no day milestone can mix with the session
        // events.
        advance(std::chrono::minutes(30));
        // Only the first start gets a login answer; the session milestones must come from the
        // start count alone.
        start(i == 0 ? std::optional<int>(1) : std::nullopt);
        EXPECT_EQ(afEvents(), expected[i]);
        EXPECT_EQ(DataManager::LoginDayNum(), 1);
        EXPECT_EQ(DataManager::StartCount(), static_cast<int>(i + 1));
    }
}

// The creation time, its day and the registration event belong to the first login. Later login
// records, with real or zero times, must leave all of them alone.
TEST_F(Starts, FirstLoginIsRecordedOnce) {
    start(1);
    EXPECT_EQ(tgaEvents(), Strings{"Reg"});
    EXPECT_EQ(DataManager::CreateDay(), "2024-03-07");
    EXPECT_TRUE(log_.contains("created_at:2024-03-07 09:59:00"));
    EXPECT_TRUE(log_.contains("update_at:2024-03-07 10:00:00"));
    std::set<std::string> once;
    for (const auto& p : DotManager::Instance().userProperties())
        if (p.op == DotManager::PropertyOp::SetOnce) once.insert(p.key);
    EXPECT_EQ(once, (std::set<std::string>{"user_channel", "create_time", "distinct_id"}));
    // Kept for comparison with the two later logins, which carry other times.
    TimeUtils::DateTime created = DataManager::getCreateTime();

    setNow(2024, 3, 8, 9, 0, 0);
    start(1);  // later logins of a registered user change nothing
    EXPECT_EQ(DataManager::getCreateTime(), created);
    EXPECT_EQ(DataManager::CreateDay(), "2024-03-07");
    EXPECT_EQ(tgaEvents(), Strings{});

    restart();
    setNow(2024, 3, 9, 9, 0, 0);
    // This record goes in without start(), so it tests setCreateTime alone: its zero times must
    // not replace the stored creation time.
    DataManager::setCreateTime(LoginRecord{0, 0, 0});
    EXPECT_EQ(DataManager::getCreateTime(), created);
}

TEST_F(Starts, RegistrationEventOnlyForANewUser) {
    start(0);
    EXPECT_EQ(afEvents(), Strings{});
    EXPECT_EQ(DataManager::CreateDay(), "2024-03-07");
}

// Creates a user at 20:00, gives the daily counters values, and starts again at 08:00 on the
// return date. The day2open event needs a difference of exactly one calendar date, while the
// counters reset on any later date. The next-day case is only 12 hours apart, so elapsed time
// divided by 24 hours would miss it.
TEST_F(Starts, SecondDayReturnIsReportedOnceAndResetsTheDailyRewards) {
    struct Case {
        const char* what;
        int created[3];
        int returned[3];
        bool day2open;
        // Separate from day2open because a return after two days resets the rewards without
        // sending the event. The year cases keep the comparison on full dates: 31 December to 1
        // January is one day, and the same day and month a year later is not the same day.
        bool resets;
    } cases[] = {
        {"same day", {2024, 3, 7}, {2024, 3, 7}, false, false},
        {"next day", {2024, 3, 7}, {2024, 3, 8}, true, true},
        {"over new year", {2023, 12, 31}, {2024, 1, 1}, true, true},
        {"two days later", {2024, 3, 7}, {2024, 3, 9}, false, true},
        {"a year later", {2024, 3, 7}, {2025, 3, 7}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new user, because the creation time is recorded only once and would
        // otherwise come from the case before.
        ASSERT_TRUE(LocalStore::deleteAll());
        setNow(c.created[0], c.created[1], c.created[2], 20, 0, 0);
        start(1);
        // All three counters get values other than zero, so a reset can be told from a counter
        // that was never written.
        DataManager::MergaRedNum(4);
        DataManager::ShowVideo(2);
        DataManager::MergaLotteryRedNum(3);

        setNow(c.returned[0], c.returned[1], c.returned[2], 8, 0, 0);
        // No login answer is given, so the event and the resets must come from the start-up calls
        // alone.
        start();
        EXPECT_EQ(countAf("day2open"), c.day2open ? 1 : 0);
        EXPECT_EQ(DataManager::MergaRedNum(), c.resets ? 0 : 4);
        EXPECT_EQ(DataManager::ShowVideo(), c.resets ? 0 : 2);
        EXPECT_EQ(DataManager::MergaLotteryRedNum(), c.resets ? 0 : 3);

        // Reported at most once: a start the day after the return sends nothing of the kind.
        if (c.day2open) {
            setNow(c.returned[0], c.returned[1], c.returned[2] + 1, 8, 0, 0);
            start();
            EXPECT_EQ(countAf("day2open"), 0);
        }
    }
}

// A creation time that cannot be read must not stop the start or look like an old date.
TEST_F(Starts, UnreadableStoredMomentCountsAsNowAndIsLogged) {
    start(1);
    ASSERT_TRUE(LocalStore::setString(DataManager::Tagged("key_create_time"), "last tuesday"));
    // The day after creation is chosen on purpose: a readable time would send day2open here, but
    // the unreadable one reads as now, which is no days ago.
    setNow(2024, 3, 8, 10, 0, 0);
    start();
    EXPECT_TRUE(log_.contains("\"last tuesday\", not a date-time"));
    EXPECT_EQ(DataManager::getCreateTime(), TimeUtils::Now());
    EXPECT_EQ(countAf("day2open"), 0);
}

// The difference is signed: 1 second after creation still counts as the first login and 2 seconds
// do not, while a login 5 seconds before creation also counts.
TEST_F(Starts, FirstLoginMeansLoginWithinASecondOfCreation) {
    // Only the second varies, so the difference between two stored texts is the difference between
    // the two arguments.
    auto at = [](int s) { return DateText::Moment(TimeUtils::LocalTime(2024, 3, 7, 10, 0, s)); };
    struct Case {
        int created, login;
        bool first;
    } cases[] = {{0, 0, true}, {0, 1, true}, {0, 2, false}, {5, 0, true}};
    for (const Case& c : cases) {
        // Both texts are written for each case, so nothing from the case before is left and the
        // store needs no wiping.
        ASSERT_TRUE(LocalStore::setString(DataManager::Tagged("key_create_time"), at(c.created)));
        ASSERT_TRUE(LocalStore::setString(DataManager::Tagged("key_login_time"), at(c.login)));
        EXPECT_EQ(DataManager::isFirstLogin(), c.first) << c.created << " " << c.login;
    }
}

using Ads = datatest::StoreTest;

TEST_F(Ads, RewardedVideoMilestones) {
    // Goes one past 15, and the second loop one past 30, so each milestone is followed by a video
    // that must not send it again.
    for (int i = 1; i <= 16; ++i) DataManager::addRv();
    EXPECT_EQ(afEvents(), Strings({"adRVshow_over10", "adRVshow_over15"}));
    restart();
    // The count continues from the stored 16, so these 15 calls end at 31. Losing it in the
    // restart would send the "over10" event again.
    for (int i = 17; i <= 31; ++i) DataManager::addRv();
    EXPECT_EQ(afEvents(), Strings({"adRVshow_over20", "adRVshow_over25", "adRVshow_over30"}));
    EXPECT_EQ(DataManager::getRvCount(), 31);
    EXPECT_EQ(lastUserSet("ad_count_rv"), 31);
}

TEST_F(Ads, VideosOnTheInstallDayReachBothServices) {
    DataManager::setCreateTime(LoginRecord{0, 0, 0});
    // Drops whatever recording the creation time sent, so the lists below hold only the video
    // events.
    DotManager::Instance().clearRecord();
    // Ten videos pass two milestones, 5 and 10; with two services for each, that makes four sent
    // events.
    for (int i = 0; i < 10; ++i) DataManager::Send_DNU_RV();
    EXPECT_EQ(afEvents(), Strings({"DNU_RV_over5", "DNU_RV_over10"}));
    EXPECT_EQ(tgaEvents(), Strings({"DNU_RV_over5", "DNU_RV_over10"}));
    // Attribution first, then analytics, for each.
    auto sent = DotManager::Instance().sentEvents();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].service, DotManager::Service::Attribution);
    EXPECT_EQ(sent[1].service, DotManager::Service::Analytics);

    // Past midnight the day's counter starts again, and it is no longer the install day.
    setNow(2024, 3, 8, 0, 0, 1);
    restart();
    EXPECT_EQ(DataManager::CurrentDayRvCount(), 0);
    for (int i = 0; i < 5; ++i) DataManager::Send_DNU_RV();
    EXPECT_EQ(DataManager::CurrentDayRvCount(), 5);
    // Five videos would reach the first milestone on the install day; on a later day they are
    // counted but send nothing.
    EXPECT_EQ(afEvents(), Strings{});
    // The count is stored under a key that ends in the date, so a new day starts at 0 without
    // touching the 10 of the day before.
    EXPECT_EQ(LocalStore::getInt(DataManager::Tagged("key_current_day_rv") + ":2024-03-07"), 10);
}

TEST_F(Ads, InterstitialsAreCountedAndReported) {
    DataManager::addInter();
    restart();
    DataManager::addInter();
    EXPECT_EQ(DataManager::getInterCount(), 2);
    // The property carries the running total across restarts, not the number added in this run.
    EXPECT_EQ(lastUserSet("ad_count_inter"), 2);
}

using Levels = datatest::StoreTest;

TEST_F(Levels, StoredLevelBelowTwoReadsAsOne) {
    struct Case {
        int stored, read;
    } cases[] = {{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {37, 37}};
    for (const Case& c : cases) {
        // Written straight to the store, so the lower limit of 1 is shown to come from the read
        // and not from the setter.
        ASSERT_TRUE(LocalStore::setInt(DataManager::Tagged("key_level_nun"), c.stored));
        EXPECT_EQ(DataManager::getLevelNum(), c.read) << c.stored;
    }
}

// The steps build on each other through the store, so their order matters: after 3, going down to
// 2 lowers the current level but leaves the maximum at 3. Returning to 3 is not a new maximum, and
// 7 is.
TEST_F(Levels, MaximumOnlyRises) {
    struct Step {
        int level, max;
        bool reported;
    } steps[] = {{3, 3, true}, {2, 3, false}, {3, 3, false}, {7, 7, true}};
    for (const Step& s : steps) {
        // With the record cleared, lastUserSet gives null unless this step itself reports a
        // maximum.
        DotManager::Instance().clearRecord();
        DataManager::SetLevelNum(s.level);
        EXPECT_EQ(lastUserSet("Maxlevel_number"), s.reported ? nlohmann::json(s.level) : nlohmann::json());
        restart();
        EXPECT_EQ(DataManager::getLevelNum(), s.level);
        EXPECT_EQ(DataManager::MaxLevel(), s.max);
        DataManager::SetLevelNum(s.level);  // again: never a new maximum
        EXPECT_EQ(lastUserSet("Maxlevel_number").is_null(), true);
    }
    // Unlike StartCount, the argument here is the new value, which is stored and reported as it
    // is.
    DataManager::PassCount(4);
    EXPECT_EQ(lastUserSet("user_pass_level_count"), 4);
    restart();
    EXPECT_EQ(DataManager::PassCount(), 4);
}

using Switches = datatest::StoreTest;

// Only the words true and false are understood, in whatever case. Other text, such as "0" or an
// empty string, falls back to the default and is logged, so a stored "0" leaves the music on.
TEST_F(Switches, BoolTextsReadWithoutRegardToCase) {
    struct Case {
        const char* stored;
        bool music;  // default on
        bool logged;
    } cases[] = {{"True", true, false}, {"False", false, false}, {"false", false, false}, {"TRUE", true, false},
                 {"fAlSe", false, false}, {"0", true, true}, {"", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The log is emptied so that the message of one unreadable text is not counted for the
        // next case.
        log_.clear();
        ASSERT_TRUE(LocalStore::setString(DataManager::Tagged("key_bgm"), c.stored));
        EXPECT_EQ(DataManager::Bgm_Set(), c.music);
        EXPECT_EQ(log_.contains("not a bool"), c.logged);
    }
    DataManager::Sound_Set(false);
    DataManager::IsGuideComplete(true);
    restart();
    // Writing uses the capitalised form, whatever forms the read accepts.
    EXPECT_EQ(LocalStore::getString(DataManager::Tagged("key_sound")), "False");
    EXPECT_FALSE(DataManager::Sound_Set());
    EXPECT_TRUE(DataManager::IsGuideComplete());
}

// The sign-in belongs to a date: passing false cannot take it back, and it ends by itself at
// midnight.
TEST_F(Switches, SignInHoldsForTheDay) {
    DataManager::isSignin(true);
    restart();
    EXPECT_TRUE(DataManager::isSignin());
    DataManager::isSignin(false);  // changes nothing
    EXPECT_TRUE(DataManager::isSignin());
    setNow(2024, 3, 8, 0, 0, 0);
    EXPECT_FALSE(DataManager::isSignin());
}

using OlderBalance = datatest::StoreTest;

TEST_F(OlderBalance, ReadsToThreeDecimalsAndCoinsFollowIt) {
    struct Case {
        float stored;
        float read;
        int coins;
    } cases[] = {{0.009f, 0.009f, 90}, {1.2346f, 1.235f, 12350}, {1.2344f, 1.234f, 12340}, {0.57f, 0.57f, 5700},
                 {3.0f, 3.0f, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DataManager::setCurrentMoney(c.stored);
        restart();
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), c.read);
        EXPECT_EQ(DataManager::getCoin(), c.coins);
        // The coin count is also kept under its own key and must agree with what getCoin()
        // returned.
        EXPECT_EQ(LocalStore::getInt("key_user_coin"), c.coins);
    }
}

// The credit is the same for each id, but what follows differs: -1 counts no reward, 0 and 2 count
// one, and 3 also reports the coins as a contribution.
TEST_F(OlderBalance, AddCoinCreditsByWhereTheCoinsCameFrom) {
    struct Case {
        int id;
        bool contribution;
        bool rewardCounted;
    } cases[] = {{-1, false, false}, {0, false, true}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(LocalStore::deleteAll());
        // Restarting after the wipe also gives the reward manager a new run, so its reward count
        // begins at zero for each id.
        restart();
        std::vector<std::string> contributions;
        std::vector<float> reported;
        // The hooks are set after the restart and write into this pass's own vectors, so each pass
        // has to set them again before coins are added.
        DataManager::links().addContribute = [&](const std::string& coins) { contributions.push_back(coins); };
        DataManager::links().updateUserInfo = [&](float balance) { reported.push_back(balance); };
        DataManager::setCurrentMoney(0.5f);
        DataManager::addCoin(1500, c.id);
        // 1500 coins are worth 0.15, so 0.5 becomes 0.65, which is 6500 coins.
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.65f);
        EXPECT_EQ(DataManager::getCoin(), 6500);
        EXPECT_EQ(contributions, c.contribution ? Strings{"1500"} : Strings{});
        // One entry only: setting the balance to 0.5 with the hook already in place reports
        // nothing, the credit does.
        EXPECT_EQ(reported, std::vector<float>{0.65f});
        EXPECT_EQ(RewardNewManager::Instance().getRewardNum(), c.rewardCounted ? 1 : 0);
    }
}

using Daily = datatest::StoreTest;

TEST_F(Daily, ServerDayCountersStartAgainOnANewServerDay) {
    // The server's day comes without leading zeros, while the stored date is padded, so the two
    // cannot be compared as raw text.
    WithDrawManager::Instance().spKey = "2024-3-7";
    EXPECT_EQ(DataManager::RobRedCount(), 0);
    DataManager::RobRedCount(4);
    DataManager::KillMonsterJob(2);
    EXPECT_EQ(LocalStore::getString("key_rob_date"), "2024-03-07");

    // The device clock moving on changes nothing: these follow the server's day.
    setNow(2024, 3, 9, 10, 0, 0);
    restart();
    // The server's day is given again after each restart, as a new run would receive it.
    WithDrawManager::Instance().spKey = "2024-3-7";
    EXPECT_EQ(DataManager::RobRedCount(), 4);
    EXPECT_EQ(DataManager::KillMonsterJob(), 2);

    restart();
    WithDrawManager::Instance().spKey = "2024-3-8";
    EXPECT_EQ(DataManager::RobRedCount(), 0);
    EXPECT_EQ(LocalStore::getString("key_rob_date"), "2024-03-08");
    // Reading RobRedCount has already moved the stored date to the new day, yet the other counters
    // must still come back as zero.
    EXPECT_EQ(DataManager::KillMonsterJob(), 0);
    EXPECT_EQ(DataManager::ChangzhuRedCount(), 0);

    // Without a server day yet, the device's day stands in (the clock says 9 March).
    restart();
    // The write alone does not move the stored date from 8 March. The read that follows finds the
    // device's 9 March, starts the day again and drops the 1 just written.
    DataManager::RobRedCount(1);
    EXPECT_EQ(DataManager::RobRedCount(), 0);
    EXPECT_EQ(LocalStore::getString("key_rob_date"), "2024-03-09");
}

TEST_F(Daily, DayListsAndDayKeys) {
    EXPECT_EQ(DataManager::TaskDay(), 1);  // the first read records today
    // TaskDay(0) records the current date and does not store 0 as a count. Repeating it on one day
    // adds nothing, so two dates give 2 after three such calls.
    DataManager::TaskDay(0);
    setNow(2024, 3, 8, 10, 0, 0);
    DataManager::TaskDay(0);
    DataManager::TaskDay(0);
    EXPECT_EQ(DataManager::TaskDay(), 2);
    // Two recorded days reach no milestone, so no event is sent.
    EXPECT_EQ(afEvents(), Strings{});

    DataManager::CurrentDayCallNum(3);
    EXPECT_EQ(LocalStore::getInt(DataManager::Tagged("key_currentday_callnum") + ":2024-03-08"), 3);
    setNow(2024, 3, 9, 10, 0, 0);
    // The 3 stays under the key of 8 March; the next day reads its own key, which does not exist
    // yet, and gets 0.
    EXPECT_EQ(DataManager::CurrentDayCallNum(), 0);
}

using Utilities = datatest::StoreTest;

// The number is three digits from a range chosen by the hour, followed by two digits from 10 up.
// The cases stand on both sides of each change: hour 8 against 9, and 11 against 12.
TEST_F(Utilities, PrizePoolNumberFollowsTheLocalHour) {
    struct Case {
        int hour, low, high;
    } cases[] = {{0, 100, 299}, {8, 100, 299}, {9, 300, 599}, {11, 300, 599}, {12, 700, 999}, {23, 700, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        setNow(2024, 3, 7, c.hour, 30, 0);
        // The number is drawn at random, so one draw could fall inside the range by luck; repeated
        // draws make a wrong limit likely to show.
        for (int draw = 0; draw < 50; ++draw) {
            DataManager::setPrizePoolTime("3,7");
            std::string number = DataManager::PoolNumber();
            ASSERT_EQ(number.size(), 5u) << number;
            // With the length checked as 5, the first three characters are the head and the last
            // two the tail, which therefore cannot exceed 99.
            int head = std::stoi(number.substr(0, 3)), tail = std::stoi(number.substr(3));
            EXPECT_GE(head, c.low);
            EXPECT_LE(head, c.high);
            EXPECT_GE(tail, 10);
        }
        EXPECT_EQ(DataManager::PrizePoolRefreshTime(), "3,7");
    }
}

TEST_F(Utilities, SmallHelpers) {
    EXPECT_EQ(DataManager::stringToIntListForDouHao("3,-1,40"), (std::vector<int>{3, -1, 40}));
    EXPECT_EQ(DataManager::stringToIntListForDouHao(""), std::vector<int>{});
    // An unreadable entry becomes 0 instead of being dropped, so the entries after it keep their
    // positions.
    EXPECT_EQ(DataManager::stringToIntListForDouHao("1,x,2"), (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(log_.contains("\"x\" in \"1,x,2\" is not an integer"));
    EXPECT_EQ(DataManager::listIntToString({3, -1, 40}), "3,-1,40");
    EXPECT_EQ(DataManager::listIntToString({}), "");

    struct Chip {
        int value;
        const char* path;
    } chips[] = {{1, "Game/yiyuan/"},     {5, "Game/wuyuan/"},     {10, "Game/shiyuan/"}, {20, "Game/ershiyuan/"},
                 {50, "Game/wushiyuan/"}, {100, "Game/yibaiyuan/"}, {2, ""},             {0, ""}};
    for (const Chip& c : chips) EXPECT_EQ(DataManager::getChipResourcesName(c.value), c.path) << c.value;

    DataManager::splitSaveFlshNumber(2);
    DataManager::splitSaveFlshNumber(2);
    DataManager::splitSaveFlshNumber(6);
    DataManager::splitSaveFlshNumber(7);  // no such entry: logged, nothing changes
    // Entries are counted from 0 and there are seven of them, so 2 is the third and 6 the last,
    // while 7 is just outside.
    EXPECT_EQ(DataManager::UserFiveFlsh(), "0,0,2,0,0,0,1");
    EXPECT_TRUE(log_.contains("no entry 7"));

    DataManager::setGravityNum(false);
    DataManager::setGravityNum(false);
    // Each false takes one away from the initial 3, so two calls leave 1.
    EXPECT_EQ(DataManager::GravityNum(), 1);
    DataManager::setGravityNum(true);
    EXPECT_EQ(DataManager::GravityNum(), 3);
    DataManager::setUniversalNum(false);
    EXPECT_EQ(DataManager::UniversalNum(), 2);

    DataManager::CurrentDebris(2.46f);
    // This value is kept to one decimal, so 2.46 reads as 2.5.
    EXPECT_FLOAT_EQ(DataManager::CurrentDebris(), 2.5f);

    DataManager::EveryTaskConfig({{"day", 3}});
    EXPECT_EQ(DataManager::EveryTaskConfig(), (nlohmann::json{{"day", 3}}));
    // The missing bracket makes this invalid JSON; the read must give an empty object rather than
    // throw or return the earlier setting.
    ASSERT_TRUE(LocalStore::setString("key_config_every_task", "[1,2"));
    EXPECT_EQ(DataManager::EveryTaskConfig(), nlohmann::json::object());

    EXPECT_FALSE(DataManager::IsOrganic());
    DataManager::SetOrganic(true);
    // IsOrganic and isOrganic are separate functions that differ only in the first letter;
    // SetOrganic(true) leaves this one false.
    EXPECT_FALSE(DataManager::isOrganic());
}

TEST_F(Utilities, ClearChildrensDestroysEveryChild) {
    engine::Node& parent = engine().createNode("Parent");
    for (const char* name : {"a", "b", "c"}) parent.addChild(std::make_unique<engine::Node>(name));
    DataManager::clearChildrens(parent);
    // The children are counted after one frame has run, so the test does not require them to be
    // gone as soon as the call returns.
    engine().stepFrames(1);
    EXPECT_EQ(parent.childCount(), 0u);
}

}  // namespace
