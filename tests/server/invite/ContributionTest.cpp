// Contribution reports over the wire: only to the own master or the master's master, only the
// table's amounts for counts the apprentice's confirmed videos allow, within the day's caps, the
// one-time amount once, repeats booked once; and what the master then reads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/server/invite/InviteFixture.h"

namespace invtest {
namespace {

using Kind = st::ContributionKind;

struct Family {
    InviteRig& rig;
    Player grand, master, apprentice, stranger;
    explicit Family(InviteRig& r)
        : rig(r), grand(r.port, "grand"), master(r.port, "master"), apprentice(r.port, "apprentice"),
          stranger(r.port, "stranger") {
        if (effect(master.bind(grand.id())) != 1 || effect(apprentice.bind(master.id())) != 1)
            throw std::runtime_error("bind failed");
    }
};

TEST(Contribution, OnlyTheOwnMastersAreCredited) {
    InviteRig rig;
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 3);
    Json toStranger = f.apprentice.contribute(f.stranger.id(), 10, kStart + 1);
    EXPECT_EQ(toStranger.at("message"), std::string(svc::invitereason::kNotYourMaster));
    EXPECT_EQ(effect(toStranger), 0);
    Json noMaster = f.stranger.contribute(f.master.id(), 10, kStart + 1);
    EXPECT_EQ(noMaster.at("message"), std::string(svc::invitereason::kNoMaster));
    // The master cannot credit itself through its apprentice's relation either.
    EXPECT_EQ(f.master.contribute(f.master.id(), 10, kStart + 1).at("message"),
              std::string(svc::invitereason::kNotYourMaster));
    EXPECT_EQ(effect(f.apprentice.contribute(f.master.id(), 10, kStart + 1)), 1);
    EXPECT_EQ(effect(f.apprentice.contribute(f.grand.id(), 8, kStart + 2)), 1);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.master.id(), Kind::Apprentice), 1);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.grand.id(), Kind::GrandApprentice), 1);
}

TEST(Contribution, AmountsFollowTheTablesForTheConfirmedCount) {
    struct Case {
        int confirmed;   // videos the server confirmed
        int alreadyBooked;
        int value;
        bool toGrand;
        bool accepted;
    };
    // Apprentice table by floor: counts 1-4 pay 10, 5-19 pay 8, 20 on pay 5. Grand-apprentice
    // table by next floor: counts up to 4 pay 8, 5 on pay 5.
    const Case cases[] = {
        {1, 0, 10, false, true},  {1, 0, 8, false, false}, {5, 0, 8, false, true},  {5, 0, 10, false, true},
        {5, 0, 5, false, false},  {1, 0, 7, false, false}, {1, 1, 10, false, false}, {3, 0, 8, true, true},
        {3, 0, 10, true, false},  {6, 0, 5, true, true},   {1, 0, -3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "confirmed " << c.confirmed << " booked " << c.alreadyBooked << " value "
                                        << c.value << (c.toGrand ? " to grand" : ""));
        InviteRig rig;
        Family f(rig);
        rig.confirmVideos(f.apprentice.id(), c.confirmed);
        const int to = c.toGrand ? f.grand.id() : f.master.id();
        for (int i = 0; i < c.alreadyBooked; ++i)
            ASSERT_EQ(effect(f.apprentice.contribute(to, c.toGrand ? 8 : 10, kStart - 100 - i)), 1);
        Json a = f.apprentice.contribute(to, c.value, kStart + 5);
        EXPECT_EQ(effect(a), c.accepted ? 1 : 0) << a.dump();
        EXPECT_EQ(a.at("code") == 0, c.accepted);
    }
}

TEST(Contribution, DayCapsFollowTheRelationsAgeAndStopTheMastersMaster) {
    InviteRig rig;
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 100);
    int toMaster = 0, toGrand = 0;
    for (int i = 0; i < 20; ++i) {
        toMaster += effect(f.apprentice.contribute(f.master.id(), 10, kStart + i));
        // Grand-apprentice videos 1-4 pay 8, later ones 5.
        toGrand += effect(f.apprentice.contribute(f.grand.id(), toGrand < 4 ? 8 : 5, kStart + i));
    }
    EXPECT_EQ(toMaster, 3) << "the first two days allow 3";
    EXPECT_EQ(toGrand, 14);
    EXPECT_GE(rig.invites->refusals(svc::invitereason::kDayCap), 6 + 17);

    rig.clock.advance(2 * 86400);  // d = 2: five a day
    toMaster = 0;
    for (int i = 0; i < 8; ++i) toMaster += effect(f.apprentice.contribute(f.master.id(), 10, rig.clock.now() + i));
    EXPECT_EQ(toMaster, 1) << "counts 4 and on pay 10 only once more; the 5th video pays 8";
    for (int i = 0; i < 8; ++i) toMaster += effect(f.apprentice.contribute(f.master.id(), 8, rig.clock.now() + 10 + i));
    EXPECT_EQ(toMaster, 5);
}

TEST(Contribution, NoVideoNoContribution) {
    InviteRig rig;
    Family f(rig);
    Json a = f.apprentice.contribute(f.master.id(), 10, kStart);
    EXPECT_EQ(a.at("message"), std::string(svc::invitereason::kNoVideo));
    rig.confirmVideos(f.apprentice.id(), 1);
    EXPECT_EQ(effect(f.apprentice.contribute(f.master.id(), 10, kStart + 1)), 1);
    EXPECT_EQ(f.apprentice.contribute(f.master.id(), 10, kStart + 2).at("message"),
              std::string(svc::invitereason::kNoVideo));
}

TEST(Contribution, WithoutTablesNothingIsBooked) {
    InviteRig rig(InviteRig::Tables::None);
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 3);
    EXPECT_EQ(effect(f.apprentice.contribute(f.master.id(), 10, kStart)), 0);
    EXPECT_EQ(effect(f.apprentice.contribute(f.grand.id(), 10, kStart)), 0);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.master.id(), Kind::Apprentice), 0);
}

// A fresh server must book a video for both masters without an operator setting tables first.
TEST(Contribution, TheShippedTablesBookForBothMasters) {
    InviteRig rig(InviteRig::Tables::Shipped);
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 1);
    EXPECT_EQ(effect(f.apprentice.contribute(f.master.id(), 10, kStart)), 1);
    EXPECT_EQ(effect(f.apprentice.contribute(f.grand.id(), 5, kStart)), 1);
    EXPECT_EQ(effect(f.apprentice.contribute(f.master.id(), 7, kStart + 1)), 0);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.master.id(), Kind::Apprentice), 1);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.grand.id(), Kind::GrandApprentice), 1);
}

// Sessions of one account made before a race, so only the reports race (concurrent logins of
// one device are another matter and may be told to try again under contention).
std::vector<std::unique_ptr<Player>> sessionsOf(int port, const std::string& device, int n) {
    std::vector<std::unique_ptr<Player>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<Player>(port, device));
    return out;
}

TEST(Contribution, TheOneTimeAmountIsBookedOnceEvenWhenRaced) {
    InviteRig rig;
    Family f(rig);
    std::atomic<int> effects{0};
    auto sessions = sessionsOf(rig.port, "apprentice", 12);
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            Player& self = *sessions[i];
            effects += effect(self.contribute(f.master.id(), 1000, kStart + i));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(effects.load(), 1);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.master.id(), Kind::Once), 1);
    EXPECT_EQ(f.apprentice.contribute(f.grand.id(), 1000, kStart).at("code") == 0, false)
        << "the master's master gets no one-time amount";
    EXPECT_EQ(f.master.contributions().at("data").at("contribution_total"), 1000);
}

TEST(Contribution, ARepeatedReportIsBookedOnceEvenWhenRaced) {
    InviteRig rig;
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 10);
    std::atomic<int> effects{0};
    auto sessions = sessionsOf(rig.port, "apprentice", 12);
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            Player& self = *sessions[i];
            effects += effect(self.contribute(f.master.id(), 10, kStart + 77));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(effects.load(), 12) << "every delivery is answered as booked";
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.master.id(), Kind::Apprentice), 1);
    Json other = f.apprentice.contribute(f.master.id(), 8, kStart + 77);
    EXPECT_EQ(other.at("code"), int(svc::Code::Conflict));
}

TEST(Contribution, ManyVideoReportsRacingStayWithinTheCap) {
    InviteRig rig;
    Family f(rig);
    rig.confirmVideos(f.apprentice.id(), 50);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(effect(f.apprentice.contribute(f.grand.id(), 8, kStart - 10 - k)), 1);
    std::atomic<int> effects{4};
    auto sessions = sessionsOf(rig.port, "apprentice", 10);
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&, i] {
            Player& self = *sessions[i];
            for (int k = 0; k < 3; ++k) effects += effect(self.contribute(f.grand.id(), 5, kStart + i * 10 + k));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(effects.load(), 14);
    EXPECT_EQ(rig.booked(f.apprentice.id(), f.grand.id(), Kind::GrandApprentice), 14);
}

TEST(Contribution, TheMasterReadsTotalsDaysAndARankingWithNames) {
    InviteRig rig;
    Family f(rig);
    Player second(rig.port, "second");
    ASSERT_EQ(effect(second.bind(f.master.id())), 1);
    rig.confirmVideos(f.apprentice.id(), 3);
    rig.confirmVideos(second.id(), 3);
    // Names as WeChat gave them.
    rig.store->write([&](st::Queries& q) {
        q.bindOpenId(f.apprentice.id(), {"o-app", "", "小明", "http://127.0.0.1/a.png"}, kStart);
        q.bindOpenId(second.id(), {"o-second", "", "阿花", ""}, kStart);
    });
    ASSERT_EQ(effect(f.apprentice.contribute(f.master.id(), 10, kStart + 1)), 1);
    ASSERT_EQ(effect(second.contribute(f.master.id(), 10, kStart + 1)), 1);
    ASSERT_EQ(effect(second.contribute(f.master.id(), 10, kStart + 2)), 1);
    ASSERT_EQ(effect(f.apprentice.contribute(f.grand.id(), 8, kStart + 3)), 1);

    Json d = f.master.disciples().at("data");
    ASSERT_EQ(d.at("list").size(), 2u);
    EXPECT_EQ(d.at("list")[0].at("name"), "小明");
    EXPECT_EQ(d.at("list")[0].at("total_contribution_val"), 10);
    EXPECT_EQ(d.at("list")[1].at("contribution_val"), Json::parse("[10,10]"));
    EXPECT_EQ(f.grand.disciples().at("data").at("disciple_contribution"), 8);

    Json c = f.master.contributions().at("data");
    EXPECT_EQ(c.at("count"), 2);
    EXPECT_EQ(c.at("contribution_total"), 30);
    ASSERT_EQ(c.at("list").size(), 1u);
    EXPECT_EQ(c.at("list")[0].at("day"), "2024-03-07");
    EXPECT_EQ(c.at("list")[0].at("new_disciple_count"), 2);
    Json g = f.grand.contributions().at("data");
    EXPECT_EQ(g.at("disciple_count"), 2);
    EXPECT_EQ(g.at("disciple_contribution_total"), 8);

    Json r = f.master.ranking("2024-03-07").at("data");
    ASSERT_EQ(r.at("list").size(), 2u);
    EXPECT_EQ(r.at("list")[0].at("name"), "阿花");
    EXPECT_EQ(r.at("list")[0].at("contribution"), 20);
    EXPECT_EQ(r.at("list")[1].at("name"), "小明");
    EXPECT_EQ(r.at("list")[1].at("contribution"), 10);
    EXPECT_EQ(f.master.ranking("2024-03-08").at("data").at("list").size(), 0u);
    for (const char* bad : {"2024-02-30", "yesterday", "2024-3-7", "'; DROP TABLE users; --"})
        EXPECT_EQ(f.master.ranking(bad).at("code"), int(svc::Code::BadRequest)) << bad;
}

TEST(Contribution, DayTextsRoundTrip) {
    struct Case {
        std::int64_t day;
        const char* text;
    };
    for (const Case& c : {Case{0, "1970-01-01"}, Case{19789, "2024-03-07"}, Case{11016, "2000-02-29"},
                          Case{-1, "1969-12-31"}}) {
        EXPECT_EQ(svc::Invites::dayText(c.day), c.text);
        EXPECT_EQ(svc::Invites::parseDay(c.text), c.day);
    }
}

}  // namespace
}  // namespace invtest
