// One impression, many deliveries: duplicate callbacks and concurrent checks of it, in threads
// over real connections, leave one ledger entry.

#include <thread>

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
