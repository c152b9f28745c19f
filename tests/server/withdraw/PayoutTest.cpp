// Payouts: the operator's threshold, approval and rejection, the worker's claims, and transfers
// whose answer was lost.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "WithdrawFixture.h"

namespace wdtest {
namespace {

using svc::Code;
namespace code = svc::wdcode;

// Amounts up to and including units are paid while applying; larger ones wait for approval. The
// lease of 60 and the retry delay of 5 seconds are the steps by which the tests below move the
// manual clock.
svc::WithdrawalOptions operatorAbove(std::int64_t units) {
    svc::WithdrawalOptions o;
    o.payInlineUpTo = units;
    o.leaseSeconds = 60;
    o.retrySeconds = 5;
    return o;
}

class Payouts : public WithdrawFixture {
protected:
    Payouts() : WithdrawFixture(operatorAbove(5 * kYuan)) {}
    void SetUp() override {
        WithdrawFixture::SetUp();
        // Needs the services built by the base SetUp. The 1 and 5 yuan tiers are paid inline, 20
        // and 50 lie above the threshold.
        setTiers({{"1", -1}, {"5", -1}, {"20", -1}, {"50", -1}});
    }
};

TEST_F(Payouts, AboveTheThresholdWaitsForTheOperator) {
    Player p = player("dev-op", 100 * kYuan);
    auto small = apply(p, "5", 1);  // at the threshold: paid at once
    EXPECT_EQ(small.value.status, 2);
    auto big = apply(p, "20", 2);
    ASSERT_EQ(big.value.code, code::kOk);
    EXPECT_EQ(big.value.status, 1);
    // 100 - 5 - 20: the larger amount leaves the wallet when it is applied for, not when it is
    // paid.
    EXPECT_EQ(balance(p), 75 * kYuan);  // debited while it waits

    svc::PayoutWorker worker(*withdrawals, payments, "w1");
    EXPECT_EQ(worker.runOnce().claimed, 0);  // nobody pays what the operator has not approved
    auto waiting = withdrawals->byStatus(1, 10).value;
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(waiting[0].approved);

    ASSERT_TRUE(withdrawals->approve(big.value.id).ok());
    // Approval happens once, and after it the operator can no longer reject: a worker may already
    // be paying, and a refund on top would give the money out twice.
    EXPECT_EQ(withdrawals->approve(big.value.id).code, Code::Conflict);
    EXPECT_EQ(withdrawals->reject(big.value.id).code, Code::Conflict);  // approved: the worker's now
    auto round = worker.runOnce();
    EXPECT_EQ(round.paid, 1);
    EXPECT_EQ(row(big.value.id).status, 2);
    EXPECT_EQ(withdrawals->list(p.caller(), 1, 10).value[0].status, 2);
    // One transfer made inline for the 5 yuan and one by the worker for the 20. The balance stays
    // at 75, as paying does not debit again.
    EXPECT_EQ(payments.paid().size(), 2u);
    EXPECT_EQ(balance(p), 75 * kYuan);
    expectBooksBalance();
}

// Rejecting closes the application: the 50 yuan come back once, and neither a second rejection nor
// a late approval can change it. An id that does not exist is told apart as NotFound.
TEST_F(Payouts, RejectionCreditsBackOnce) {
    Player p = player("dev-reject", 50 * kYuan);
    auto big = apply(p, "50", 1);
    ASSERT_EQ(big.value.status, 1);
    EXPECT_EQ(balance(p), 0);
    ASSERT_TRUE(withdrawals->reject(big.value.id).ok());
    EXPECT_EQ(withdrawals->reject(big.value.id).code, Code::Conflict);
    EXPECT_EQ(withdrawals->approve(big.value.id).code, Code::Conflict);
    EXPECT_EQ(withdrawals->reject(999999).code, Code::NotFound);
    EXPECT_EQ(row(big.value.id).status, 3);
    EXPECT_EQ(balance(p), 50 * kYuan);
    svc::PayoutWorker worker(*withdrawals, payments, "w1");
    EXPECT_EQ(worker.runOnce().claimed, 0);
    // The payment service was not asked at all, neither while applying nor by the worker.
    EXPECT_EQ(payments.totalCalls(), 0);
    expectBooksBalance();
}

TEST_F(Payouts, RefusedByThePaymentServiceAfterApprovalIsRefunded) {
    Player p = player("dev-late-refusal", 20 * kYuan);
    server::standins::PaymentFaults faults;
    // Set before applying, but 20 yuan is above the threshold, so the refusal first shows when the
    // worker asks for the transfer.
    faults.refuseOpenIds[p.openid] = "V2_ACCOUNT_SIMPLE_BAN";
    payments.setFaults(faults);
    auto big = apply(p, "20", 1);
    ASSERT_TRUE(withdrawals->approve(big.value.id).ok());
    svc::PayoutWorker worker(*withdrawals, payments, "w1");
    // A refusal is a final answer, unlike a lost one: the same round closes the application, keeps
    // the error code and credits the 20 yuan back.
    EXPECT_EQ(worker.runOnce().refused, 1);
    auto r = row(big.value.id);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.errCode, "V2_ACCOUNT_SIMPLE_BAN");
    EXPECT_EQ(balance(p), 20 * kYuan);
    // The first answer (accepted for review) is what a repeat hears.
    EXPECT_EQ(apply(p, "20", 1).value.code, code::kOk);
    expectBooksBalance();
}

// Without an answer the service cannot know whether the money went out, so it neither refunds nor
// starts a new transfer: it asks again under the same reference, and the payment side pays that
// reference once.
TEST_F(Payouts, LostAnswersAreAskedAgainUnderTheSameReference) {
    struct Case {
        const char* name;
        double timeout;
        double lostAnswer;
    };
    // A rate of 1 makes the fault certain, so each case fails in exactly one way.
    const Case cases[] = {{"no answer, nothing paid", 1, 0}, {"paid, answer lost", 0, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so the second is not a repeat of the first and starts with a
        // full 10 yuan.
        Player p = player("dev-timeout-" + std::to_string(n++), 10 * kYuan);
        server::standins::PaymentFaults faults;
        faults.timeoutRate = c.timeout;
        faults.lostAnswerRate = c.lostAnswer;
        payments.setFaults(faults);
        // The payment log runs on through both cases, so each one measures only its own increase.
        const std::size_t paidBefore = payments.paid().size();

        auto out = apply(p, "1", 1);  // inline: no answer yet, so "under review"
        ASSERT_EQ(out.value.code, code::kOk);
        EXPECT_EQ(out.value.status, 1);
        EXPECT_EQ(balance(p), 9 * kYuan);

        // The faults end here, so the worker's question gets its answer.
        payments.setFaults({});
        svc::PayoutWorker worker(*withdrawals, payments, "w1");
        EXPECT_EQ(worker.runOnce().claimed, 0);  // the retry waits its delay
        // Exactly the retry delay; the round before, with the clock unmoved, claimed nothing.
        clock.advance(5);
        EXPECT_EQ(worker.runOnce().paid, 1);
        auto r = row(out.value.id);
        EXPECT_EQ(r.status, 2);
        // The inline attempt and the worker's. In the first case the second call makes the
        // transfer; in the second it was already made and the repeat only learns of it. Either way
        // the log grows by one.
        EXPECT_EQ(payments.calls(r.transferRef), 2);
        auto paid = payments.paid();
        ASSERT_EQ(paid.size(), paidBefore + 1);
        EXPECT_EQ(paid.back().reference, r.transferRef);
        // The payment number on the row is that of the one real transfer, even where the answer
        // that first carried it was lost.
        EXPECT_EQ(r.paymentNo, paid.back().paymentNo);
        EXPECT_EQ(balance(p), 9 * kYuan);
    }
    expectBooksBalance();
}

TEST_F(Payouts, ALapsedClaimPassesToAnotherWorkerAndARestartTakesItsOwnBack) {
    Player p = player("dev-lease", 100 * kYuan);
    std::vector<std::int64_t> ids;
    for (int t = 1; t <= 3; ++t) {
        auto out = apply(p, "20", t);
        ASSERT_TRUE(withdrawals->approve(out.value.id).ok());
        ids.push_back(out.value.id);
    }
    // w1 claims and "dies" before paying.
    auto held = withdrawals->claim("w1", 2).value;
    // Two of the three applications are now held by w1, which leaves one for w2.
    ASSERT_EQ(held.size(), 2u);
    svc::PayoutWorker w2(*withdrawals, payments, "w2");
    EXPECT_EQ(w2.runOnce().paid, 1);  // only the unclaimed one
    // One second short of the 60-second lease the claims still hold; at exactly 60 they are free
    // and w2 pays both.
    clock.advance(59);
    EXPECT_EQ(w2.runOnce().claimed, 0);
    clock.advance(1);
    EXPECT_EQ(w2.runOnce().paid, 2);  // leases lapsed

    // A restart under the same name needs no lease to lapse.
    auto more = apply(p, "20", 9);
    ASSERT_TRUE(withdrawals->approve(more.value.id).ok());
    ASSERT_EQ(withdrawals->claim("w1", 5).value.size(), 1u);
    svc::PayoutWorker w1(*withdrawals, payments, "w1");
    // The clock has not moved since the claim, so only recover() can have released it. It goes by
    // the worker's name, so two running workers must not share one.
    EXPECT_EQ(w1.recover(), 1);
    EXPECT_EQ(w1.runOnce().paid, 1);
    // insert reports false for a reference already seen, so a second transfer under any reference
    // fails here. Four transfers are expected: three from the first part and one after the
    // restart.
    std::set<std::string> refs;
    for (const auto& t : payments.paid()) EXPECT_TRUE(refs.insert(t.reference).second) << t.reference;
    EXPECT_EQ(payments.paid().size(), 4u);
    expectBooksBalance();
}

// 8 players with 5 applications of 20 yuan make 40 in the queue, and each player's 200 yuan covers
// the 100 asked for.
TEST_F(Payouts, WorkersRacingOverOneQueuePayEachApplicationOnce) {
    std::vector<Player> players;
    for (int i = 0; i < 8; ++i) players.push_back(player("dev-race-" + std::to_string(i), 200 * kYuan));
    int approved = 0;
    for (const Player& p : players)
        for (int t = 1; t <= 5; ++t) {
            auto out = apply(p, "20", t);
            ASSERT_EQ(out.value.code, code::kOk);
            ASSERT_TRUE(withdrawals->approve(out.value.id).ok());
            ++approved;
        }
    std::vector<std::thread> threads;
    std::atomic<int> paid{0};
    for (int w = 0; w < 6; ++w) {
        threads.emplace_back([&, w] {
            svc::PayoutWorker worker(*withdrawals, payments, "race" + std::to_string(w), 3);
            for (;;) {
                auto s = worker.runOnce();
                paid += s.paid;
                // With no faults set, nothing comes back for a retry, so an empty claim means that
                // the rest is already held by other workers, which pay it before they stop.
                if (s.claimed == 0) break;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(paid.load(), approved);
    // Every reference was asked for exactly once: no two workers held one application.
    for (const auto& t : payments.paid()) EXPECT_EQ(payments.calls(t.reference), 1) << t.reference;
    EXPECT_EQ(static_cast<int>(payments.paid().size()), approved);
    // With the clock standing still no lease can lapse, so any call beyond one per application
    // would mean a shared claim.
    EXPECT_EQ(payments.totalCalls(), approved);
    expectBooksBalance();
}

}  // namespace
}  // namespace wdtest
