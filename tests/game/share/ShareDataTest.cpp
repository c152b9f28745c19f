// The invitation rules on the device: the tier lookups, what one confirmed video reports to the
// masters, the once-only contribution, the withdrawal counts, the contribution coins, and the
// start-up sequence against a loopback server.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/res/Resources.h"
#include "game/data/LocalStore.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpManager.h"
#include "tests/game/share/ShareFixture.h"

namespace sharetest {
namespace {

using M = NewShareDataManger;

TEST_F(ShareTest, TierLookupsPickTheEntryOfTheCount) {
    struct Case {
        int count;
        int bySon;       // floor lookup
        int byGrandSon;  // next-floor lookup
    };
    // The counts straddle the tiers that begin at 5 and 20. The first lookup takes the tier the
    // count has reached: 4 gives 10, 5 gives 8. The second takes the tier after it, so 0 already
    // gives 8, and the last tier repeats once there is none beyond.
    for (const Case& c : {Case{0, 10, 8}, Case{3, 10, 8}, Case{4, 10, 8}, Case{5, 8, 5}, Case{19, 8, 5},
                          Case{20, 5, 5}, Case{500, 5, 5}}) {
        M::SetLookRvCoun(c.count);
        M::SetGrandsonRv(c.count);
        EXPECT_EQ(M::GetLookRvgiveCoin(), c.bySon) << c.count;
        EXPECT_EQ(M::GetLookRvGiveCoinGrandSon(), c.byGrandSon) << c.count;
    }
    // An empty or absent table must give 0 coins and no credit, not an access beyond its end.
    setTables(std::nullopt, std::vector<protocol::ShareBySonCoin>{}, std::nullopt);
    EXPECT_EQ(M::GetLookRvgiveCoin(), 0);
    EXPECT_EQ(M::GetLookRvGiveCoinGrandSon(), 0);
    EXPECT_FALSE(M::isAddMastCoin());
}

TEST_F(ShareTest, TheMastersDailyCapFollowsTheRelationsAge) {
    // The clock stands still at a fixed second, so an age can be set exactly by subtracting it
    // from the same number.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'709'784'000));
    TimeUtils::SetNowSource([now] { return now; });
    // Each entry gives an age in days and the number of videos credited a day from then on: 3 at
    // first, 5 from the second day.
    setTables(exampleTable(), exampleTable(), std::vector<protocol::SonNoAddCoin>{{0, 3}, {2, 5}});
    M::AllDisipleData.master_id = 7;
    struct Case {
        long long ageSeconds;
        int videosToday;
        bool credits;
    };
    // A video is credited while today's count is below the cap. One second short of two days the
    // cap is still 3 and a count of 3 is refused; at exactly two days it is 5 and 3 passes. A
    // negative age, with the relation starting in the future, uses the first entry.
    for (const Case& c : {Case{0, 2, true}, Case{0, 3, false}, Case{86400 * 2 - 1, 3, false}, Case{86400 * 2, 3, true},
                          Case{86400 * 2, 5, false}, Case{-500, 2, true}}) {
        M::AllDisipleData.user_master_create_time = 1'709'784'000 - c.ageSeconds;
        M::everydayred = c.videosToday;
        EXPECT_EQ(M::isAddMastCoin(), c.credits) << "age " << c.ageSeconds << " videos " << c.videosToday;
    }
}

TEST_F(ShareTest, AVideoReportsToTheMasterAndWhileTheDayAllowsToTheMastersMaster) {
    struct Case {
        int everydayred;  // before this video
        bool toSource;
    };
    // With 13 videos before this one the report still goes to the master's master, with 14 it no
    // longer does. The direct master is paid in all four cases.
    for (const Case& c : {Case{0, true}, Case{13, true}, Case{14, false}, Case{15, false}}) {
        SCOPED_TRACE(c.everydayred);
        // Reports pile up over the cases, so the number sent so far marks where this case's own
        // begin.
        const std::size_t before = reports().size();
        // The count goes back to 0 each time, so that a paid report raises it to 1 and finds the
        // same amount of 8 in every case.
        M::SetGrandsonRv(0);
        M::AllDisipleData.master_id = 7;
        M::AllDisipleData.source_id = 3;
        M::everydayred = c.everydayred;
        // The count is raised before the amount is looked up: 4 becomes 5, which is already in the
        // tier paying 8 and not 10.
        M::SetLookRvCoun(4);
        M::AddLookRvCount();
        settle();
        auto all = reports();
        std::vector<json> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The two reports travel at once: the master's first.
        std::sort(sent.begin(), sent.end(), [](const json& a, const json& b) { return a["master_id"] > b["master_id"]; });
        ASSERT_EQ(sent.size(), c.toSource ? 2u : 1u);
        EXPECT_EQ(sent[0]["master_id"], 7);
        EXPECT_EQ(sent[0]["contribution_val"], 8) << "the fifth video pays the second tier";
        EXPECT_EQ(sent[0]["user_id"], 42);
        if (c.toSource) {
            EXPECT_EQ(sent[1]["master_id"], 3);
            EXPECT_EQ(sent[1]["contribution_val"], 8) << "grand-apprentice count 1";
        }
        EXPECT_EQ(M::GetLookRvCount(), 5);
        // The day's count rises even when the second report is left out. Otherwise the limit would
        // never stay reached.
        EXPECT_EQ(M::everydayred, c.everydayred + 1);
        const auto& data = CommHttpManager::Instance().savedUserData();
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data.back().key, "lookrvcount");
        // Both counts are saved together as JSON inside a string. The second one moves only when
        // the master's master was paid.
        EXPECT_EQ(json::parse(data.back().value), (json{{"Rvcount", 5}, {"rvSonCount", c.toSource ? 1 : 0}}));
    }
}

TEST_F(ShareTest, EachVideoTheServerConfirmsIsReported) {
    M::AllDisipleData.master_id = 7;
    struct Case {
        bool valid;
        std::size_t reports;
    };
    // The expected numbers are running totals, so the refused video in the middle has to leave the
    // 1 as it was.
    for (const Case& c : {Case{true, 1}, Case{false, 1}, Case{true, 2}}) {
        server().answer("/en/check/imp_callback", 0, {{"isValid", c.valid}, {"money", c.valid ? "0.35" : "0"}});
        // The ids come out as imp-0v, imp-1x and imp-1v. Without the last letter the second and
        // third would be the same, since a refusal adds no report.
        CommHttpManager::Instance().checkAd("imp-" + std::to_string(reports().size()) + (c.valid ? "v" : "x"), 0.1, nullptr);
        settle();
        EXPECT_EQ(reports().size(), c.reports) << (c.valid ? "confirmed" : "refused");
    }
}

TEST_F(ShareTest, WithoutAMasterAVideoReportsNothing) {
    // A master's master alone is not enough: without a direct master nothing is sent and the video
    // is not counted either.
    M::AllDisipleData.source_id = 3;
    M::AddLookRvCount();
    settle();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(M::GetLookRvCount(), 0);
}

TEST_F(ShareTest, TheOneTimeContributionIsSentOnce) {
    M::Add1000Coin();
    settle();
    EXPECT_TRUE(reports().empty()) << "no master yet: nothing sent";
    EXPECT_EQ(M::add, 0) << "and the one time is still to come";
    M::AllDisipleData.master_id = 7;
    M::Add1000Coin();
    // The second call comes before anything has settled, so the flag has to be set when the report
    // is sent and not when its answer arrives.
    M::Add1000Coin();
    settle();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["contribution_val"], 1000);
    EXPECT_EQ(sent[0]["master_id"], 7);
    EXPECT_EQ(M::add, 1);
    int saves = 0;
    // Other keys may be saved as well, so only entries under this one are counted. A single save
    // shows that the repeated call wrote nothing.
    for (const auto& d : CommHttpManager::Instance().savedUserData())
        if (d.key == "newapprentice1000") {
            ++saves;
            EXPECT_EQ(json::parse(d.value), (json{{"Newapprentice", 1}}));
        }
    EXPECT_EQ(saves, 1);
}

TEST_F(ShareTest, AReportSaysWhetherThePlayerHasWithdrawnAndWhen) {
    // Ten seconds past eight in the morning gives t = 10, so local time here is eight hours ahead
    // of UTC and t counts seconds since 1970.
    TimeUtils::SetNowSource([] { return TimeUtils::LocalTime(1970, 1, 1, 8, 0, 10); });
    M::isWd = 1;
    ShareApi::SetContribution(10, 7);
    settle();
    M::isWd = 0;
    ShareApi::SetContribution(10, 7);
    settle();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    // The status is not the flag itself: a player who has withdrawn is sent as 2, one who has not
    // as 0.
    EXPECT_EQ(sent[0]["status"], 2);
    EXPECT_EQ(sent[1]["status"], 0);
    EXPECT_EQ(sent[0]["t"], 10);
    EXPECT_EQ(sent[0]["receive_award_num"], 0);
}

TEST_F(ShareTest, WithdrawalCountsAddUpPerAmount) {
    using W = protocol::ShareWithdraw;
    auto d = [](const char* t) { return Decimal::parse(t).value(); };
    struct Case {
        std::vector<W> before;
        std::vector<W> after;
    };
    // The three cases are an amount already present, whose count goes up, a different amount,
    // which gets an entry of its own behind the first, and an empty list.
    const Case cases[] = {
        {{{d("5"), 1}}, {{d("5"), 2}}},
        {{{d("3"), 1}}, {{d("3"), 1}, {d("5"), 1}}},
        {{}, {{d("5"), 1}}},
    };
    for (const Case& c : cases) {
        M::shareWithdraw = c.before;
        // The amount is written as 5.00 while the lists hold 5, so entries must match by value and
        // not by their text.
        M::AddShareWithdrawNumber(d("5.00"));
        EXPECT_EQ(M::shareWithdraw, c.after);
    }
    settle();
    auto saves = saved("/en/user/cache", "withdrawisoknumber");
    // Each of the three calls saves once, whether it raised a count or added an entry.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_NE(saves.back().dump().find("number"), std::string::npos);
}

TEST_F(ShareTest, NewApprenticesAreRecordedOnce) {
    M::InputHttpNewAppentice(5);
    M::InputHttpNewAppentice(5);
    M::InputHttpNewAppentice(6);
    EXPECT_EQ(M::NewAppentice, (std::vector<int>{5, 6}));
    int saves = 0;
    for (const auto& s : CommHttpManager::Instance().savedUserData()) saves += s.key == "newapprentice";
    // Three calls but two saves: a known apprentice is neither added nor written again.
    EXPECT_EQ(saves, 2);
}

TEST_F(ShareTest, ContributionCoinsGrowByWhatTheServerAddsAndKeepWhatWasSpent) {
    auto record = [](int apprentices, int grand) {
        protocol::ContributionData d;
        d.contribution_total = apprentices;
        d.disciple_contribution_total = grand;
        return d;
    };
    // What gets credited is the rise of both totals together since the last record. The first one
    // brings 20 + 10 = 30.
    M::TakeContributionData(record(20, 10));
    EXPECT_EQ(M::GetContributionCoin(), 30);
    M::AddContributionCoin(-25);  // an invitation withdrawal
    M::TakeContributionData(record(20, 10));
    EXPECT_EQ(M::GetContributionCoin(), 5) << "a second read of the same record credits nothing";
    // The sum goes from 30 to 45, so 15 are added to the 5 left after spending. Setting the
    // balance to the server's total instead would give back the 25 already spent.
    M::TakeContributionData(record(30, 15));
    EXPECT_EQ(M::GetContributionCoin(), 20);
    M::TakeContributionData(record(0, 0));
    EXPECT_EQ(M::GetContributionCoin(), 20) << "a smaller record takes nothing back";
    // The smaller record has become the new base, so 4 - 0 = 4 is credited and 20 turns into 24.
    // Measured against the old 45, nothing would be.
    M::TakeContributionData(record(4, 0));
    EXPECT_EQ(M::GetContributionCoin(), 24);
}

TEST_F(ShareTest, TheStartUpSequenceFillsTheState) {
    // The answers are put in place before Init, since its requests would otherwise find nothing to
    // read.
    shareAnswer("/en/disciple/list", {{"list", {{{"uid", 9}, {"name", "小明"}, {"avatar_url", ""}, {"status", 1},
                                                 {"contribution_val", {10}}, {"total_contribution_val", 30}}}},
                                      {"disciple_contribution", 4}, {"master_id", 7}, {"source_id", 3},
                                      {"user_master_create_time", 1700000000}});
    shareAnswer("/en/is/userwithdraw", {{"user_id", 42}, {"app_id", 1}, {"res", 1}});
    shareAnswer("/en/get/contribution", {{"count", 1}, {"disciple_count", 0}, {"contribution_total", 30},
                                         {"disciple_contribution_total", 4}, {"list", json::array()}, {"total", 0}});
    // One address serves every stored key, so the answer depends on the first key asked for. Keys
    // without a stored value get an empty list, as for a player who has never saved them.
    server().on("/en/get/userdata", [](const nettest::Seen& s) {
        json keys = json::parse(s.body)["key"];
        std::string key = keys[0];
        json value;
        // The value is JSON written into a string inside the JSON answer, matching the form in
        // which the counts are saved.
        if (key == "lookrvcount") value = json{{"Rvcount", 6}, {"rvSonCount", 2}}.dump();
        if (key == "newapprentice1000") value = json{{"Newapprentice", 1}}.dump();
        json list = value.is_null() ? json::array() : json::array({{{"key", key}, {"value", value}}});
        return nettest::Reply{200, json{{"code", 0}, {"msg", ""}, {"data", list}}.dump()};
    });
    ShareApi::Init();
    // Each condition depends on a different answer: the withdrawal flag, the apprentice list and
    // the contribution totals, where 30 + 4 = 34.
    ASSERT_TRUE(run([] { return M::isWd == 1 && M::AllDisipleData.master_id == 7 && M::GetContributionCoin() == 34; }));
    settle();
    EXPECT_EQ(M::AllDisipleData.list.at(0).name, "小明");
    // Pictures are stored under the uid written as text.
    EXPECT_TRUE(M::WxHeadSon.count("9")) << "an empty avatar address caches the default picture";
    for (const char* p : {"/en/disciple/list", "/en/is/userwithdraw", "/en/get/contribution"}) {
        json b = json::parse(seenLast(p).body);
        EXPECT_EQ(b["user_id"], 42) << p;
    }
    EXPECT_EQ(seenLast("/en/get/contribution").header("lang"), "cn");
}

TEST_F(ShareTest, AFailedAnswerLeavesTheStateAlone) {
    server().on("/en/is/userwithdraw", [](const nettest::Seen&) { return nettest::Reply{500, "down", false}; });
    // The flag starts at 1 so that a failed answer wrongly read as 0 would be noticed.
    M::isWd = 1;
    bool called = false;
    ShareApi::GetSonWd([&] { called = true; });
    settle();
    EXPECT_EQ(M::isWd, 1);
    // The callback stands for success, so code waiting on it does not run after an error.
    EXPECT_FALSE(called);
}

TEST_F(ShareTest, AvatarsLoadOnceAndFallBackToTheDefault) {
    int fetches = 0;
    server().on("/avatar.png", [&](const nettest::Seen&) {
        ++fetches;
        return nettest::Reply{404, "none", false};
    });
    const std::string url = server().url() + "/avatar.png";
    ShareApi::LoadWxImg(url, "9");
    // The second call comes while the first may still be under way, the third after it has failed.
    // One fetch in total means that both a pending and a failed load keep the address from being
    // asked again.
    ShareApi::LoadWxImg(url, "9");
    settle();
    ShareApi::LoadWxImg(url, "9");
    settle();
    EXPECT_EQ(fetches, 1);
    ASSERT_TRUE(M::GetWXHeadSprite("9"));
    // The failed load still leaves an entry for the uid, holding the default picture, so the grid
    // has something to draw.
    EXPECT_EQ(M::GetWXHeadSprite("9")->path, engine().resources().loadSprite("default")->path);
}

}  // namespace
}  // namespace sharetest
