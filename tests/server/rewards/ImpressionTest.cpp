// Impressions the ad network confirms: paid only after a verified callback, to the user it
// names, once, by the server's table from the reported revenue; late callbacks, test mode and
// the daily limit with the counter the client reads back.

#include <future>
#include <thread>

#include "tests/server/rewards/RewardFixture.h"

namespace rwtest {
namespace {

// Follows an impression from the network's callback to the client's check, and compares the answer
// with the ledger and balance behind it. The callback stores the impression and the check pays it,
// so most tests send first and check second; the two about late callbacks turn that order round.
// The tests share no state: each builds its own rig, client and session, and changes options or
// configuration there before the first check.
TEST(Impression, PaysFromTheReportedRevenueOnceWithALedgerEntryNamingIt) {
    RewardRig rig;
    WireClient c(rig.port);
    auto s = c.login("dev-1");
    ASSERT_EQ(rig.network().send(rig.impression("imp-1", s.id, "0.6")), 200);

    Answer a = check(c, s, "imp-1", "9.99");  // the client's rv_value is not what pays
    ASSERT_EQ(a.code(), 0) << a.msg();
    EXPECT_TRUE(a.data().at("isValid").get<bool>());
    // Compares the JSON text, so the amount has to print as exactly 0.3, with no trailing zero or
    // rounding noise.
    EXPECT_EQ(a.data().at("money").dump(), "0.3");
    EXPECT_EQ(a.data().at("red_envelope_val"), 3000);
    EXPECT_EQ(a.data().at("user_info").at("money").dump(), "0.3");
    EXPECT_EQ(a.data().at("user_info").at("daily_count"), 1);

    auto ledger = rig.ledger(s.id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].reason, "ad_impression");
    EXPECT_EQ(ledger[0].reference, "imp-1");
    // Multiplying before dividing keeps the integer arithmetic exact: 30 cents of a yuan.
    EXPECT_EQ(ledger[0].amount, 30 * kYuan / 100);

    // A lost answer asked again: the same answer, nothing more paid.
    Answer again = check(c, s, "imp-1", "9.99");
    ASSERT_EQ(again.code(), 0);
    EXPECT_TRUE(again.data().at("isValid").get<bool>());
    EXPECT_EQ(again.data().at("money").dump(), "0.3");
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
    EXPECT_EQ(rig.balance(s.id), 30 * kYuan / 100);
    EXPECT_EQ(rig.services->wallet.audit().value.size(), 0u);
}

TEST(Impression, AmountIsTheTablesShareCutToCentsWithinItsBounds) {
    struct Case {
        const char* revenue;
        std::int64_t cents;
    } cases[] = {{"0.6", 30}, {"0.0359", 1}, {"0", 1}, {"0.05", 2}, {"7", 50}};
    RewardRig rig;
    WireClient c(rig.port);
    auto s = c.login("dev-amounts");
    std::int64_t total = 0;
    int n = 0;
    for (const Case& k : cases) {
        // A fresh id for each amount, because a repeated one would return the first answer and pay
        // nothing.
        std::string id = "amt-" + std::to_string(n++);
        ASSERT_EQ(rig.network().send(rig.impression(id, s.id, k.revenue)), 200);
        Answer a = check(c, s, id);
        ASSERT_TRUE(a.data().at("isValid").get<bool>()) << k.revenue;
        // red_envelope_val counts hundredths of a cent, so 30 cents reads 3000.
        EXPECT_EQ(a.data().at("red_envelope_val"), k.cents * 100) << k.revenue;
        total += k.cents * kYuan / 100;
    }
    EXPECT_EQ(rig.balance(s.id), total);
}

TEST(Impression, LateCallbackInsideTheWaitPaysOutsideItTheRetryPays) {
    std::promise<std::string> waiting;
    // A promise can be set only once and throws the second time, so this flag lets just the first
    // call of the hook through. Both are declared before the rig, whose hook refers to them, so
    // they outlive it.
    std::atomic<bool> once{false};
    RewardRig rig([&](svc::RewardOptions& o) {
        o.checkWaitMs = 30000;  // bounded, and long enough that the callback below lands inside it
        o.onWait = [&](std::string_view id) {
            if (!once.exchange(true)) waiting.set_value(std::string(id));
        };
    });
    WireClient c(rig.port);
    auto s = c.login("dev-late");
    // Runs on its own thread because the check does not return until the callback arrives or the
    // wait ends.
    auto pending = std::async(std::launch::async, [&] { return check(c, s, "late-1"); });
    // Blocks until the server reports that it is waiting, which guarantees the callback lands
    // during the wait without any sleep.
    ASSERT_EQ(waiting.get_future().get(), "late-1");
    ASSERT_EQ(rig.network().send(rig.impression("late-1", s.id)), 200);
    Answer a = pending.get();
    EXPECT_TRUE(a.data().at("isValid").get<bool>());
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
}

TEST(Impression, CallbackAfterTheWaitIsPaidOnTheRetry) {
    RewardRig rig;  // a 50 ms wait
    WireClient c(rig.port);
    auto s = c.login("dev-after");
    Answer early = check(c, s, "after-1");
    // An impression not yet confirmed is a normal answer with isValid false, not an error, and
    // asking early does not use the id up.
    ASSERT_EQ(early.code(), 0);
    EXPECT_FALSE(early.data().at("isValid").get<bool>());
    EXPECT_EQ(rig.balance(s.id), 0);
    ASSERT_EQ(rig.network().send(rig.impression("after-1", s.id)), 200);
    Answer retry = check(c, s, "after-1");
    EXPECT_TRUE(retry.data().at("isValid").get<bool>());
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
}

TEST(Impression, TestImpressionsArePaidOnlyInTestMode) {
    // A new rig for each mode, so the same device and impression ids can be used again.
    for (bool testMode : {false, true}) {
        RewardRig rig([&](svc::RewardOptions& o) { o.testMode = testMode; });
        WireClient c(rig.port);
        auto s = c.login("dev-test");
        auto byNetwork = rig.impression("t-net", s.id);
        // Either side can mark a test impression: here the callback carries the flag, while
        // t-client has an ordinary callback and is flagged in the client's request.
        byNetwork.isTest = true;
        ASSERT_EQ(rig.network().send(byNetwork), 200);
        ASSERT_EQ(rig.network().send(rig.impression("t-client", s.id)), 200);
        auto fromClient = checkOf(s, "t-client");
        fromClient.is_test = 1;
        Answer a = check(c, s, "t-net");
        Answer b = c.post(path(wire::kCheckAd), fromClient, s.token);
        EXPECT_EQ(a.data().at("isValid").get<bool>(), testMode);
        EXPECT_EQ(b.data().at("isValid").get<bool>(), testMode);
        EXPECT_EQ(rig.ledger(s.id).size(), testMode ? 2u : 0u);
    }
}

TEST(Impression, DailyLimitStopsPaymentAndTheCounterTheClientReadsHoldsTheLimit) {
    RewardRig rig;
    rig.setConfig("config", [](Json& j) { j["rv_amount_limit"] = 2; });
    WireClient c(rig.port);
    auto s = c.login("dev-limit");
    // All three callbacks are accepted; the limit of 2 acts at the check, not when an impression
    // is stored.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.network().send(rig.impression("lim-" + std::to_string(i), s.id)), 200);
    EXPECT_TRUE(check(c, s, "lim-0").data().at("isValid").get<bool>());
    EXPECT_TRUE(check(c, s, "lim-1").data().at("isValid").get<bool>());
    EXPECT_FALSE(check(c, s, "lim-2").data().at("isValid").get<bool>());
    EXPECT_EQ(rig.ledger(s.id).size(), 2u);
    // The refused third check does not raise the count, so it stays at 2.
    EXPECT_EQ(rig.rewards->dayVideos(s.id).value, 2);

    auto cache = rig.services->data.loadCache(svc::Caller{kTestApp, s.token, s.id}, wire::kCacheTable);
    ASSERT_TRUE(cache.ok());
    ASSERT_EQ(cache.value.size(), 1u);
    EXPECT_EQ(cache.value[0].key, "zero_cache_key");
    EXPECT_EQ(protocol::parse<protocol::ZeroCacheInfo>(cache.value[0].value)->dayRvCount, 2);

    // The next server day starts from 0: the entry lapses and the unpaid impression now pays.
    rig.clock.set(svc::nextMidnight(rig.clock.now(), 480));
    EXPECT_TRUE(rig.services->data.loadCache(svc::Caller{kTestApp, s.token, s.id}, wire::kCacheTable).value.empty());
    // The callback stored the day before is still good, so no new one is needed, and this payment
    // is the first of the new day.
    EXPECT_TRUE(check(c, s, "lim-2").data().at("isValid").get<bool>());
    EXPECT_EQ(rig.rewards->dayVideos(s.id).value, 1);
}

// The check reads the impression with the session's look-up: nothing of it may count for a
// caller the session does not vouch for.
TEST(Impression, OnlyALiveSessionOfTheUserItNamesIsPaid) {
    RewardRig rig;
    WireClient c(rig.port);
    auto s = c.login("dev-owner");
    auto other = c.login("dev-other");
    ASSERT_EQ(rig.network().send(rig.impression("own-1", s.id, "0.6")), 200);
    struct Case {
        const char* name;
        std::string token;
    };
    const std::vector<Case> cases{
        {"another user's token", other.token},
        {"unknown token", std::string(64, 'f')},
        {"no token", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Posted directly so that the token can differ from the session whose user the body names.
        Answer a = c.post(path(wire::kCheckAd), checkOf(s, "own-1", "0.6"), k.token);
        EXPECT_EQ(a.code(), static_cast<int>(svc::Code::Unauthorized)) << a.msg();
        // The refusal carries no data, so the caller learns nothing about the impression.
        EXPECT_TRUE(a.data().is_null());
    }
    EXPECT_EQ(rig.balance(s.id), 0);
    EXPECT_EQ(rig.balance(other.id), 0);
    EXPECT_TRUE(rig.ledger(s.id).empty());
    // Its own session is paid, once.
    EXPECT_TRUE(check(c, s, "own-1").data().at("isValid").get<bool>());
    // The full 30 cents shows that the refused attempts did not use up the impression.
    EXPECT_EQ(rig.balance(s.id), 30 * kYuan / 100);
}

TEST(Impression, BlackListedAccountIsNotPaidAndFailsTheRiskCheck) {
    RewardRig rig;
    WireClient c(rig.port);
    auto s = c.login("dev-black");
    EXPECT_TRUE(rig.rewards->riskUser(s.id));
    // Blocked after login, so the session already exists and the refusal below comes from the
    // account's state.
    ASSERT_TRUE(rig.services->accounts.setBlocked(s.id, true).ok());
    EXPECT_FALSE(rig.rewards->riskUser(s.id));
    // The network's callback is still accepted for a blocked user; payment is withheld at the
    // check.
    ASSERT_EQ(rig.network().send(rig.impression("b-1", s.id)), 200);
    EXPECT_FALSE(check(c, s, "b-1").data().at("isValid").get<bool>());
    EXPECT_EQ(rig.balance(s.id), 0);
}

}  // namespace
}  // namespace rwtest
