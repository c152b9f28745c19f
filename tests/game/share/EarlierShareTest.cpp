// The earlier share screen's rules and the earlier interface's local records.

#include <gtest/gtest.h>

#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/share/EarlierShare.h"
#include "tests/support/EngineFixture.h"

namespace {

// The four cases fit one rule: the larger of 12 and apprentices + 1. With 11 apprentices the dozen
// still leaves one slot over, with 12 a thirteenth is needed, and the list scrolls as soon as the
// count passes 12.
TEST(EarlierShare, SlotsAreADozenUntilThereAreMoreApprentices) {
    struct Case {
        int apprentices, slots;
        bool scroll;
    };
    for (const Case& c : {Case{0, 12, false}, Case{11, 12, false}, Case{12, 13, true}, Case{30, 31, true}}) {
        EXPECT_EQ(EarlierShare::SlotCount(c.apprentices), c.slots) << c.apprentices;
        EXPECT_EQ(EarlierShare::SlotsScroll(c.apprentices), c.scroll) << c.apprentices;
    }
}

TEST(EarlierShare, MultiplesFallWithTheCountOfTheDay) {
    engine::Random random(7);
    struct Case {
        int i;
        float lo, hi;
    };
    // Each pair of cases sits on the two ends of a band: 0 to 2 gives 2, 3 to 9 gives 1.4 or 1.5,
    // 10 to 18 gives 1.2 or 1.3, 19 to 48 gives 1.1, and 49 gives 0.8.
    for (const Case& c : {Case{0, 2, 2}, Case{2, 2, 2}, Case{3, 1.4f, 1.5f}, Case{9, 1.4f, 1.5f}, Case{10, 1.2f, 1.3f},
                          Case{18, 1.2f, 1.3f}, Case{19, 1.1f, 1.1f}, Case{48, 1.1f, 1.1f}, Case{49, 0.8f, 0.8f}}) {
        // Where a band has two values the draw decides, so twenty draws check that the result is
        // exactly one of them and never something between.
        for (int k = 0; k < 20; ++k) {
            const float m = EarlierShare::Multiple(c.i, random);
            EXPECT_TRUE(m == c.lo || m == c.hi) << "i " << c.i << " gave " << m;
        }
    }
    // All three entries fall in the band that pays 2 whatever is drawn, so the sum is fixed: 10 x
    // 2 + 10 x 2 + 5 x 2 = 50.
    EXPECT_EQ(EarlierShare::TodayValue({10, 10, 5}, random), 50);
}

TEST(EarlierShare, PrizeCoinsAndCumulativeRewardsByTier) {
    engine::Random random(3);
    struct Case {
        int opened, lo, hi;
    };
    // Both bounds are inclusive. The cases at 2 and 3 pin the first change of tier.
    for (const Case& c : {Case{0, 3000, 4999}, Case{2, 3000, 4999}, Case{3, 1000, 2999}, Case{10, 800, 1199},
                          Case{15, 500, 899}})
        for (int k = 0; k < 20; ++k) {
            const int coins = EarlierShare::PrizeCoins(c.opened, random);
            EXPECT_GE(coins, c.lo);
            EXPECT_LE(coins, c.hi);
        }
    // The counts 6 and 7, then 20 and 21, lie on either side of a step, so a comparison off by one
    // shows here.
    EXPECT_EQ(EarlierShare::CumulativeReward(6).format(1), "0.3");
    EXPECT_EQ(EarlierShare::CumulativeReward(7).format(0), "1");
    EXPECT_EQ(EarlierShare::CumulativeReward(20).format(0), "1");
    EXPECT_EQ(EarlierShare::CumulativeReward(21).format(0), "2");
}

class EarlierStore : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // The reset comes before the engine starts and again before it stops, so records held in
        // singletons do not carry over from one test to the next.
        Singletons::resetAll();
        EngineTest::SetUp();
        TimeUtils::SetNowSource([] { return TimeUtils::LocalTime(2024, 3, 7, 12); });
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};

TEST_F(EarlierStore, ThePoolShrinksAndTodaysRecordKeepsWhatWasTaken) {
    EXPECT_EQ(EarlierShareStore::prizePool().format(2), "1000000.00");
    EarlierShareStore::deletePrizePool(Decimal::parse("0.35").value());
    EXPECT_EQ(EarlierShareStore::prizePool().format(2), "999999.65");
    EarlierShareStore::deletePrizePool(Decimal::parse("2000000").value());
    EXPECT_EQ(EarlierShareStore::prizePool().format(2), "0.00") << "never below zero";

    EXPECT_EQ(EarlierShareStore::TodayKey(), "2024/03/07");
    EarlierShareStore::setTaken(5, 40);
    // The second call for slot 5 replaces the first, so the list below holds the single entry {5,
    // 55}, not two entries and not a sum.
    EarlierShareStore::setTaken(5, 55);
    EarlierShareStore::addCurrentDayConsume(3000);
    protocol::LocalData d = EarlierShareStore::getCurrentDayConsume();
    EXPECT_EQ(d.list, (std::vector<protocol::LocalDataInfo>{{5, 55}}));
    EXPECT_EQ(d.deleteCoin, 3000);
    // One second past midnight is enough, because the record belongs to the calendar day and not
    // to a span of 24 hours.
    TimeUtils::SetNowSource([] { return TimeUtils::LocalTime(2024, 3, 8, 0, 0, 1); });
    EXPECT_TRUE(EarlierShareStore::getCurrentDayConsume().list.empty()) << "a new day starts empty";
}

}  // namespace
