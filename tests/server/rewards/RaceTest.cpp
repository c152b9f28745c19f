// Many deliveries at once, in threads over real connections: duplicate callbacks and concurrent
// checks of one impression leave one ledger entry; concurrent checks of one player's impressions
// each count on top of the others.

#include <set>
#include <thread>
#include <utility>

#include "tests/server/rewards/RewardFixture.h"

namespace rwtest {
namespace {

TEST(RewardRace, DuplicateCallbacksAndAHundredConcurrentChecksPayOnce) {
    RewardRig rig([](svc::RewardOptions& o) { o.checkWaitMs = 20000; });
    WireClient login(rig.port);
    auto s = login.login("dev-race");
    auto imp = rig.impression("race-1", s.id);

    constexpr int kChecks = 100;
    constexpr int kCallbacks = 10;
    std::vector<std::thread> threads;
    std::vector<Answer> answers(kChecks);
    std::vector<int> statuses(kCallbacks);
    for (int i = 0; i < kChecks; ++i)
        threads.emplace_back([&, i] {
            WireClient c(rig.port);
            answers[i] = check(c, s, "race-1");
        });
    for (int i = 0; i < kCallbacks; ++i) threads.emplace_back([&, i] { statuses[i] = rig.network().send(imp); });
    for (auto& t : threads) t.join();

    for (int st : statuses) EXPECT_EQ(st, 200);
    // A check that came before the callback, when the waiting places were taken, answers false
    // (the client retries); every valid answer is the one payment.
    for (const Answer& a : answers) {
        ASSERT_EQ(a.code(), 0) << a.plain;
        if (a.data().at("isValid").get<bool>()) {
            EXPECT_EQ(a.data().at("money").dump(), "0.3");
        }
    }
    WireClient again(rig.port);
    EXPECT_TRUE(check(again, s, "race-1").data().at("isValid").get<bool>());
    auto ledger = rig.ledger(s.id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].reference, "race-1");
    EXPECT_EQ(rig.balance(s.id), 30 * kYuan / 100);
    EXPECT_EQ(rig.rewards->dayVideos(s.id).value, 1);
    EXPECT_TRUE(rig.services->wallet.audit().value.empty());
}

// Checks of one player's different impressions at once meet on the same wallet, counter and
// cache rows: each must be decided on what the ones before it left (its ordinal, the balance its
// ledger entry records, the count the client reads back), however the backend orders them.
TEST(RewardRace, ConcurrentChecksOfOnePlayersImpressionsEachCountOnTopOfTheOthers) {
    RewardRig rig;
    rig.setConfig("shoplink_wd_1", [](Json& j) {
        j["start_transform_percent"] = 50;
        j["end_transform_percent"] = 10;
    });
    WireClient login(rig.port);
    auto s = login.login("dev-race-3");
    constexpr int kThreads = 4;
    constexpr int kEach = 5;
    for (int i = 0; i < kThreads * kEach; ++i)
        ASSERT_EQ(rig.network().send(rig.impression("own-" + std::to_string(i), s.id)), 200);

    std::vector<std::thread> threads;
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            WireClient c(rig.port);
            for (int k = 0; k < kEach; ++k) {
                const std::string id = "own-" + std::to_string(t * kEach + k);
                // A check that kept meeting the others' changes may answer "try again", as to
                // any client; it is asked again, and then it must pay.
                Answer a;
                for (int attempt = 0; attempt < 5; ++attempt) {
                    a = check(c, s, id);
                    if (a.code() == 0) break;
                }
                if (a.code() != 0 || !a.data().at("isValid").get<bool>() || a.data().at("money").dump() != "0.3")
                    failures[t] += id + ": " + a.plain + "\n";
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");

    constexpr int kAll = kThreads * kEach;
    auto ledger = rig.ledger(s.id);
    ASSERT_EQ(ledger.size(), static_cast<std::size_t>(kAll));
    std::set<std::string> references;
    std::set<std::int64_t> balances;
    for (const auto& e : ledger) {
        references.insert(e.reference);
        balances.insert(e.balanceAfter);
    }
    EXPECT_EQ(references.size(), ledger.size());
    // Every entry records the balance after it: all different, the highest the wallet's.
    EXPECT_EQ(balances.size(), ledger.size());
    EXPECT_EQ(*balances.rbegin(), rig.balance(s.id));
    EXPECT_EQ(rig.balance(s.id), kAll * 30 * kYuan / 100);
    EXPECT_TRUE(rig.services->wallet.audit().value.empty());
    EXPECT_EQ(rig.rewards->dayVideos(s.id).value, kAll);

    const std::int64_t now = rig.clock.now();
    auto [totals, counter] = rig.store->read([&](st::Queries& q) {
        st::RewardQueries rq(q.tx());
        return std::pair{rq.dayPaid(s.id, rig.rewards->serverDay(now)),
                         rq.cacheValue(s.id, wire::kCacheTable, "zero_cache_key", now).value_or("")};
    });
    // 3000 coins a video: the first seven put half into the piggy bank, the rest a tenth; a
    // check that saw a stale ordinal would give the start share twice or the end share early.
    EXPECT_EQ(totals.piggyCoins, 7 * 1500 + (kAll - 7) * 300);
    EXPECT_EQ(totals.amount, kAll * 30 * kYuan / 100);
    EXPECT_EQ(protocol::parse<protocol::ZeroCacheInfo>(counter).value_or(protocol::ZeroCacheInfo{}).dayRvCount, kAll);
}

TEST(RewardRace, ConcurrentClaimsOfOneDaysRewardPayOnce) {
    RewardRig rig;
    WireClient login(rig.port);
    auto s = login.login("dev-race-2");
    std::vector<std::thread> threads;
    std::atomic<int> valid{0};
    for (int i = 0; i < 32; ++i)
        threads.emplace_back([&] {
            WireClient c(rig.port);
            Answer a = reward(c, s, "2", 3, "0.01");
            if (a.code() == 0 && a.data().at("isValid").get<bool>()) ++valid;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(valid.load(), 1);
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
}

}  // namespace
}  // namespace rwtest
