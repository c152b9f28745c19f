// Named rewards and the shared coin rules: each type paid as often as it means, the piggy-bank
// claim capped by the server's record of the previous day's paid videos.

#include "protocol/RewardRules.h"
#include "tests/server/rewards/RewardFixture.h"

namespace rwtest {
namespace {

namespace rules = protocol::rewards;

TEST(RewardRules, CoinsAndCashConvertInWholeCentsAndWholeCoins) {
    struct Case {
        std::int64_t coins;
        const char* money;
    } cases[] = {{12345, "1.23"}, {9999, "0.99"}, {264, "0.02"}, {-12345, "-1.23"}, {0, "0"}};
    for (const Case& c : cases) EXPECT_EQ(rules::coinToMoney(c.coins).toString(), c.money) << c.coins;
    EXPECT_EQ(rules::moneyToCoins(*Decimal::parse("0.35")), 3500);
    EXPECT_EQ(rules::moneyToCoins(*Decimal::parse("0.00019")), 1);
}

TEST(RewardRules, PiggyShareIsTheStartPercentForSevenRewardsThenTheEnd) {
    for (int ordinal = 1; ordinal <= 9; ++ordinal)
        EXPECT_EQ(rules::piggyCoins(3500, rules::piggyPercent(ordinal, 50, 30)), ordinal <= 7 ? 1750 : 1050) << ordinal;
    EXPECT_EQ(rules::piggyCoins(33, 50), 16);
}

struct NamedRewards : ::testing::Test {
    RewardRig rig;
    WireClient c{rig.port};
    WireClient::Session s = c.login("dev-named");

    bool valid(const Answer& a) { return a.code() == 0 && a.data().at("isValid").get<bool>(); }
    void nextDay() { rig.clock.set(svc::nextMidnight(rig.clock.now(), 480) + 3600); }
    void watch(const std::string& id, const char* revenue) {
        ASSERT_EQ(rig.network().send(rig.impression(id, s.id, revenue)), 200);
        ASSERT_TRUE(valid(check(c, s, id)));
    }
};

TEST_F(NamedRewards, NewUserGiftOncePerUserSignInOncePerDay) {
    Answer gift = reward(c, s, "1", 2, "0");
    ASSERT_TRUE(valid(gift)) << gift.plain;
    EXPECT_EQ(gift.data().at("money").dump(), "0.3");
    EXPECT_EQ(gift.data().at("red_envelope_val"), 3000);
    EXPECT_FALSE(valid(reward(c, s, "1", 2, "0")));

    EXPECT_TRUE(valid(reward(c, s, "2", 3, "0.01")));
    EXPECT_FALSE(valid(reward(c, s, "2", 3, "0.01")));
    nextDay();
    EXPECT_TRUE(valid(reward(c, s, "2", 3, "0.01")));
    EXPECT_FALSE(valid(reward(c, s, "1", 2, "0")));

    EXPECT_EQ(rig.balance(s.id), 32 * kYuan / 100);
    EXPECT_EQ(rig.ledger(s.id).size(), 3u);
}

TEST_F(NamedRewards, PiggyClaimIsCappedByYesterdaysPaidVideosAndPaidOncePerDay) {
    EXPECT_FALSE(valid(reward(c, s, "4", 1, "0.30")));  // nothing was watched yesterday
    watch("p-1", "0.6");  // 0.30 yuan = 3000 coins, 50 % of them: 1500
    watch("p-2", "0.6");
    nextDay();
    watch("p-3", "0.2");  // today's videos do not count for today's claim
    Answer claim = reward(c, s, "4", 1, "0.30");
    ASSERT_TRUE(valid(claim)) << claim.plain;
    EXPECT_EQ(claim.data().at("money").dump(), "0.3");
    EXPECT_FALSE(valid(reward(c, s, "4", 1, "0.30")));

    nextDay();  // yesterday: one video of 0.10 yuan, 500 coins into the piggy bank
    Answer inflated = reward(c, s, "4", 1, "3.00");
    ASSERT_TRUE(valid(inflated));
    EXPECT_EQ(inflated.data().at("money").dump(), "0.05");
    auto ledger = rig.ledger(s.id);
    EXPECT_EQ(ledger.front().reason, "piggy_claim");
    EXPECT_EQ(ledger.front().amount, 5 * kYuan / 100);
}

// The game puts the new-user gift's share into the piggy bank as it does a video's (0.30 yuan,
// 3000 coins, 50 %: 1500), so the next day's claim pays what the piggy bank shows.
TEST_F(NamedRewards, TheNewUserGiftFillsThePiggyBankLikeAVideo) {
    ASSERT_TRUE(valid(reward(c, s, "1", 2, "0")));
    EXPECT_FALSE(valid(reward(c, s, "4", 1, "0.15"))) << "today's coins are tomorrow's claim";
    watch("g-1", "0.2");  // 0.10 yuan, 1000 coins, 500 into the piggy bank
    nextDay();
    Answer claim = reward(c, s, "4", 1, "0.30");
    ASSERT_TRUE(valid(claim)) << claim.plain;
    EXPECT_EQ(claim.data().at("money").dump(), "0.2");
    EXPECT_FALSE(valid(reward(c, s, "1", 2, "0"))) << "the gift stays once per user";
}

}  // namespace
}  // namespace rwtest
