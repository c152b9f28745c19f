// The wallet: a balance changes only by a ledger entry, each (user, reason, reference) pays
// once however often it arrives, and no debit takes a balance below zero, also when many
// threads race with the same references.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// Both 1.5-yuan calls land on one entry: the second finds (user, "ad_check", "imp-7") already
// booked and hands the first entry back flagged as a duplicate. The amount is compared too, so 2
// yuan under the same key is a conflict and moves nothing.
TEST(Wallet, ARepeatedReferencePaysOnceAndAnotherAmountUnderItIsAConflict) {
    ServiceRig rig;
    auto me = rig.newPlayer("device-1");
    auto first = rig.services->wallet.apply(me.userId, 150 * kYuan / 100, "ad_check", "imp-7");
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(first.value.duplicate);
    auto again = rig.services->wallet.apply(me.userId, 150 * kYuan / 100, "ad_check", "imp-7");
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value.duplicate);
    // The same id shows that the repeat was answered from the stored entry, not by booking a new
    // one.
    EXPECT_EQ(again.value.entry.id, first.value.entry.id);
    auto other = rig.services->wallet.apply(me.userId, 2 * kYuan, "ad_check", "imp-7");
    EXPECT_EQ(other.status.code, svc::Code::Conflict);
    // The same reference under another reason is another entry.
    EXPECT_FALSE(rig.services->wallet.apply(me.userId, kYuan, "server_reward", "imp-7").value.duplicate);
    // 1.5 yuan for "ad_check" plus 1 for "server_reward". Had the repeat paid, this would read 4;
    // had the conflicting call paid, 4.5.
    EXPECT_EQ(rig.services->wallet.state(me.userId).value.balance, 250 * kYuan / 100);
}

TEST(Wallet, RefusalsChangeNothing) {
    ServiceRig rig;
    auto me = rig.newPlayer("device-1");
    // The seed gives the debit case a known balance to exceed and the ledger exactly one entry to
    // compare with afterwards.
    ASSERT_TRUE(rig.services->wallet.apply(me.userId, kYuan, "test", "seed").ok());
    struct Case {
        const char* name;
        std::int64_t user;
        std::int64_t amount;
        std::string reason;
        std::string reference;
        svc::Code code;
    };
    // Each row breaks one rule and is otherwise acceptable, so the code it gets belongs to that
    // rule. The debit asks for one unit more than the balance. The NUL case passes its length
    // because a plain literal would end at the NUL and arrive as the valid reference "a".
    const std::vector<Case> cases{
        {"debit below zero", me.userId, -kYuan - 1, "withdraw", "w1", svc::Code::Refused},
        {"zero amount", me.userId, 0, "test", "z", svc::Code::BadRequest},
        {"above one entry's limit", me.userId, svc::Wallet::kMaxEntryUnits + 1, "test", "big", svc::Code::BadRequest},
        {"no such user", me.userId + 1000, kYuan, "test", "nobody", svc::Code::NotFound},
        {"reason with spaces", me.userId, kYuan, "free money", "r", svc::Code::BadRequest},
        {"empty reference", me.userId, kYuan, "test", "", svc::Code::BadRequest},
        {"reference with NUL", me.userId, kYuan, "test", std::string("a\0b", 3), svc::Code::BadRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = rig.services->wallet.apply(c.user, c.amount, c.reason, c.reference);
        EXPECT_EQ(out.status.code, c.code) << out.status.message;
    }
    EXPECT_EQ(rig.services->wallet.state(me.userId).value.balance, kYuan);
    // Only the seed is in the ledger: a refused call leaves no entry behind, not even one without
    // effect on the balance.
    EXPECT_EQ(rig.services->wallet.recent(me.userId, 10).value.size(), 1u);
    // Exactly down to zero is allowed.
    EXPECT_TRUE(rig.services->wallet.apply(me.userId, -kYuan, "withdraw", "all").ok());
    EXPECT_EQ(rig.services->wallet.state(me.userId).value.balance, 0);
}

// Each user gets 60 credits of 1 yuan and at most 60 debits of 0.7, so the credits cover
// everything in the end (60 against 42). On the way a debit can overtake the credits and be
// refused, which is why only the number of credits is checked exactly.
TEST(Wallet, RacingThreadsWithDuplicatesApplyEachReferenceOnceAndNeverGoBelowZero) {
    ServiceRig rig({}, 8);
    auto alice = rig.newPlayer("device-a");
    auto bob = rig.newPlayer("device-b");
    const std::vector<std::int64_t> users{alice.userId, bob.userId};
    constexpr int kCredits = 120;  // each 1 yuan, each sent by 4 threads
    constexpr int kDebits = 120;   // each 0.7 yuan, each sent by 2 threads
    constexpr int kThreads = 16;

    // Shared by all the threads: the map is touched only under the mutex, while the counters are
    // atomic and can be raised without it.
    struct Seen {
        std::mutex mutex;
        std::map<std::string, std::int64_t> applied;  // reference -> entry id, from every success
        std::atomic<int> refused{0};
        std::atomic<int> failures{0};
    } seen;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCredits + kDebits; ++i) {
                // 7 has no common factor with 240, so i * 7 modulo 240 visits every operation once
                // per thread; t * 13 only shifts where the thread starts.
                int op = (i * 7 + t * 13) % (kCredits + kDebits);  // each thread its own order
                bool credit = op < kCredits;
                // Picks which threads send an operation. Credit 5 goes out from threads 1, 5, 9
                // and 13; debit 125 (125 % 8 = 5) from threads 5 and 13. The senders meet it at
                // different moments, so repeats both collide and arrive late.
                bool sender = credit ? t % 4 == op % 4 : t % 8 == op % 8;
                if (!sender) continue;
                std::int64_t user = users[op % 2];
                std::string ref = (credit ? "c" : "d") + std::to_string(op);
                auto out = credit ? rig.services->wallet.apply(user, kYuan, "test_credit", ref)
                                  : rig.services->wallet.apply(user, -70 * kYuan / 100, "test_debit", ref);
                if (out.ok()) {
                    // Locked only after the wallet has answered, so the test's own bookkeeping
                    // does not put the calls in line.
                    std::lock_guard lock(seen.mutex);
                    // The user id goes in front of the reference, giving keys such as "12c4". The
                    // first success stores its entry id and each later success for that key must
                    // report the same one.
                    auto [it, fresh] = seen.applied.emplace(std::to_string(user) + ref, out.value.entry.id);
                    if (!fresh && it->second != out.value.entry.id) ++seen.failures;  // two entries for one key
                } else if (out.status.code == svc::Code::Refused) {
                    // A debit that comes before enough credits is a legitimate refusal, so it is
                    // kept apart from the failures.
                    ++seen.refused;
                } else {
                    ++seen.failures;
                }
            }
        });
    }
    // After the joins nobody writes to seen any more, so the checks below read it without the
    // lock.
    for (auto& th : threads) th.join();

    EXPECT_EQ(seen.failures.load(), 0);
    auto mismatches = rig.services->wallet.audit();
    ASSERT_TRUE(mismatches.ok());
    EXPECT_TRUE(mismatches.value.empty()) << "a balance is not the sum of its ledger";
    int creditsApplied = 0;
    std::set<std::int64_t> ids;
    for (std::int64_t user : users) {
        // The race can give one user at most 120 entries, so a limit of 1000 returns them all and
        // their sum can be compared with the balance.
        auto entries = rig.services->wallet.recent(user, 1000).value;
        for (const auto& e : entries) ids.insert(e.id);
        std::map<std::string, int> perKey;
        std::int64_t sum = 0;
        for (const auto& e : entries) {
            ++perKey[e.reason + "/" + e.reference];
            sum += e.amount;
            // Checks the balance after each single entry; the final balance alone would hide a dip
            // below zero that a later credit made good.
            EXPECT_GE(e.balanceAfter, 0);
            if (e.reason == "test_credit") ++creditsApplied;
        }
        for (const auto& [key, n] : perKey) EXPECT_EQ(n, 1) << key;
        EXPECT_EQ(rig.services->wallet.state(user).value.balance, sum);
        EXPECT_GE(sum, 0);
    }
    EXPECT_EQ(creditsApplied, kCredits) << "a credit was lost or doubled";
    // The opposite direction: whatever a thread was told had succeeded must really be in the
    // ledger.
    for (const auto& [key, id] : seen.applied) EXPECT_TRUE(ids.count(id)) << "acknowledged entry missing: " << key;
}

}  // namespace
