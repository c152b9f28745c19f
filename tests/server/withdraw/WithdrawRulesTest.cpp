// The checks of an application, its codes, and what a repeat answers.
#include <gtest/gtest.h>

#include "protocol/Wrappers.h"
#include "WithdrawFixture.h"

namespace wdtest {
namespace {

using svc::Code;
namespace code = svc::wdcode;

// Gives the tests below the same four tiers. The number beside an amount is how many applications
// of it one day allows; -1 sets no limit for that tier, though the day's overall total still
// applies.
class WithdrawRules : public WithdrawFixture {
protected:
    void SetUp() override {
        WithdrawFixture::SetUp();
        setTiers({{"0.3", 1}, {"1", 3}, {"5", -1}, {"20", -1}});
    }
};

// Covers refusals made before any money moves. A wrong amount fails the call itself with
// BadRequest, while a short balance is a successful call whose value carries the withdrawal code.
// The amount must equal a tier exactly: 0.30000001 is not rounded to 0.3.
TEST_F(WithdrawRules, RefusalsLeaveTheWalletAlone) {
    struct Case {
        const char* name;
        const char* yuan;
        std::int64_t balance;
        int code;         // a withdrawal-table code, or -1 when `status` is expected instead
        Code status;
    };
    const Case cases[] = {
        {"amount not a tier", "0.5", 10 * kYuan, -1, Code::BadRequest},
        {"amount a hair off a tier", "0.30000001", 10 * kYuan, -1, Code::BadRequest},
        {"balance one unit short", "1", kYuan - 1, code::kBalance, Code::Ok},
        {"empty wallet", "0.3", 0, code::kBalance, Code::Ok},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p = player("dev-refuse-" + std::to_string(n++), c.balance);
        auto out = apply(p, c.yuan, 1000);
        if (c.code < 0) {
            EXPECT_EQ(out.status.code, c.status) << out.status.message;
        } else {
            ASSERT_TRUE(out.ok()) << out.status.message;
            EXPECT_EQ(out.value.code, c.code);
            EXPECT_EQ(out.value.msg, "余额不足");
            EXPECT_EQ(out.value.id, 0);
        }
        EXPECT_EQ(balance(p), c.balance);
    }
    // Counted over all four cases: the amount and the balance are judged before the payment
    // service is called.
    EXPECT_EQ(payments.totalCalls(), 0);
    expectBooksBalance();
}

// Fixes the order of the checks: with too little money the answer is kBalance, even where the day
// limit, the black list or a missing bind would refuse as well. In WhoMayApply black-listed and
// unbound players hold 10 yuan and get their own answers.
TEST_F(WithdrawRules, AShortBalanceIsTheAnswerBeforeEveryOtherRefusal) {
    struct Case {
        const char* name;
        std::int64_t balance;  // 0.3 yuan: the first application below takes it all
        bool blocked;
        bool bound;
        bool dayLimitFirst;    // take the day's only 0.3 first
    };
    const Case cases[] = {
        {"day limit", kYuan * 3 / 10, false, true, true},
        {"black-listed", 0, true, true, false},
        {"no WeChat bound", 0, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p = player("dev-short-" + std::to_string(n++), c.balance, c.bound);
        if (c.blocked) {
            ASSERT_TRUE(services->accounts.setBlocked(p.id, true).ok());
        }
        if (c.dayLimitFirst) {
            // Spends the whole 0.3 yuan and the tier's one use, so the application below breaks
            // both rules at once. That one needs another time, since the same amount and time
            // would count as a repeat and answer kOk.
            ASSERT_EQ(apply(p, "0.3", 1).value.code, code::kOk);
        }
        auto out = apply(p, "0.3", 2);
        ASSERT_TRUE(out.ok()) << out.status.message;
        EXPECT_EQ(out.value.code, code::kBalance);
        EXPECT_EQ(out.value.msg, "余额不足");
        EXPECT_EQ(out.value.id, 0);
        EXPECT_EQ(balance(p), 0);
    }
    expectBooksBalance();
}

// The balance may equal the amount, leaving 0. Nothing runs between apply and the checks, so
// status 2 and the entry in paid() show that the transfer was made before apply returned.
TEST_F(WithdrawRules, ExactBalanceIsEnoughAndIsPaidInsideTheRequest) {
    Player p = player("dev-exact", kYuan);
    auto out = apply(p, "1", 1000);
    ASSERT_TRUE(out.ok()) << out.status.message;
    EXPECT_EQ(out.value.code, code::kOk);
    EXPECT_EQ(out.value.status, 2);
    EXPECT_EQ(balance(p), 0);
    auto paid = payments.paid();
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].openid, p.openid);
    EXPECT_EQ(paid[0].amount, kYuan);
    auto ledger = services->wallet.recent(p.id, 5).value;
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0].reason, "withdraw");
    EXPECT_EQ(ledger[0].amount, -kYuan);
    expectBooksBalance();
}

TEST_F(WithdrawRules, DayLimitsOfTheTierAndInAll) {
    // 100 yuan keeps the balance out of the way, as kBalance would hide kDayLimit. The refusals at
    // times 2 and 6 do not use up the day: 0.3, three of 1 and one of 5 make exactly five, so
    // counting either refusal would already turn away the 5 at time 7.
    Player p = player("dev-day", 100 * kYuan);
    // 0.3 may be taken once a day.
    ASSERT_EQ(apply(p, "0.3", 1).value.code, code::kOk);
    auto again = apply(p, "0.3", 2);
    EXPECT_EQ(again.value.code, code::kDayLimit);
    EXPECT_EQ(again.value.msg, "当日次数达到上限");
    // The day's total is five: three of 1 and one of 5 make it, the next of an unlimited tier not.
    for (int t = 3; t <= 5; ++t) ASSERT_EQ(apply(p, "1", t).value.code, code::kOk) << t;
    EXPECT_EQ(apply(p, "1", 6).value.code, code::kDayLimit);  // tier count 3 used up
    ASSERT_EQ(apply(p, "5", 7).value.code, code::kOk);
    EXPECT_EQ(apply(p, "5", 8).value.code, code::kDayLimit);  // five in all
    const std::int64_t before = balance(p);

    // The players' midnight (UTC+8) opens a new day.
    clock.set(svc::nextMidnight(clock.now(), 480) - 1);
    EXPECT_EQ(apply(p, "0.3", 9).value.code, code::kDayLimit);
    clock.advance(1);
    EXPECT_EQ(apply(p, "0.3", 10).value.code, code::kOk);
    EXPECT_EQ(balance(p), before - kYuan * 3 / 10);
    expectBooksBalance();
}

TEST_F(WithdrawRules, RefusedTransfersStillCountForTheDay) {
    // A refused application stays in the history the client counts, so it counts here too.
    Player p = player("dev-refused-day", 10 * kYuan);
    server::standins::PaymentFaults faults;
    faults.refuseOpenIds[p.openid] = "SYSTEMERROR";
    payments.setFaults(faults);
    EXPECT_EQ(apply(p, "0.3", 1).value.code, code::kPaymentRefused);
    // A new time makes this a second application, not a repeat, and the refunded first one has
    // used the tier's single daily place.
    EXPECT_EQ(apply(p, "0.3", 2).value.code, code::kDayLimit);
    EXPECT_EQ(balance(p), 10 * kYuan);
}

TEST_F(WithdrawRules, WhoMayApply) {
    Player black = player("dev-black", 10 * kYuan);
    ASSERT_TRUE(services->accounts.setBlocked(black.id, true).ok());
    auto out = apply(black, "1", 1);
    EXPECT_EQ(out.value.code, code::kBlackListed);
    EXPECT_EQ(out.value.msg, "检测到您是不合法用户不允许提现");

    Player unbound = player("dev-unbound", 10 * kYuan, false);
    // A missing bind, like an open id that is not the player's own below, fails the call with
    // Refused instead of giving a withdrawal code as the black list does.
    EXPECT_EQ(apply(unbound, "1", 1).status.code, Code::Refused);

    Player other = player("dev-other", 10 * kYuan);
    auto wrongId = withdrawals->apply(other.caller(), {*Decimal::parse("1"), 1, "o-someone-else"});
    EXPECT_EQ(wrongId.status.code, Code::Refused);

    Player p = player("dev-session", 10 * kYuan);
    svc::Caller forged = p.caller();
    forged.userId = other.id;  // a live session of one user naming another
    EXPECT_EQ(withdrawals->apply(forged, {*Decimal::parse("1"), 1, ""}).status.code, Code::Unauthorized);
    svc::Caller none = p.caller();
    none.sessionToken = "";
    EXPECT_EQ(withdrawals->apply(none, {*Decimal::parse("1"), 1, ""}).status.code, Code::Unauthorized);

    for (const Player* q : {&black, &unbound, &other, &p}) EXPECT_EQ(balance(*q), 10 * kYuan);
    EXPECT_EQ(payments.totalCalls(), 0);
}

TEST_F(WithdrawRules, BadInputIsRefusedClearly) {
    Player p = player("dev-bad", 10 * kYuan);
    struct Case {
        const char* yuan;
        std::int64_t t;
    };
    for (Case c : {Case{"0", 1}, Case{"-1", 1}, Case{"1", 0}, Case{"1", -5}}) {
        SCOPED_TRACE(std::string(c.yuan) + " at " + std::to_string(c.t));
        auto out = apply(p, c.yuan, c.t);
        EXPECT_EQ(out.status.code, Code::BadRequest);
        EXPECT_FALSE(out.status.message.empty());
    }
    // WhoMayApply gets Refused for an open id that is not the player's, so BadRequest here means
    // the length is judged before the id is compared.
    EXPECT_EQ(withdrawals->apply(p.caller(), {*Decimal::parse("1"), 1, std::string(200, 'x')}).status.code,
              Code::BadRequest);
}

TEST_F(WithdrawRules, PaymentRefusalsAnswerCodeSevenWithTheServiceAnswerAndCreditBack) {
    const char* codes[] = {"V2_ACCOUNT_SIMPLE_BAN", "SYSTEMERROR", "NO_AUTH"};
    int n = 0;
    for (const char* err : codes) {
        SCOPED_TRACE(err);
        Player p = player("dev-refusal-" + std::to_string(n++), 2 * kYuan);
        server::standins::PaymentFaults faults;
        faults.refuseOpenIds[p.openid] = err;
        payments.setFaults(faults);
        auto out = apply(p, "1", 50);
        ASSERT_TRUE(out.ok()) << out.status.message;
        EXPECT_EQ(out.value.code, code::kPaymentRefused);
        EXPECT_EQ(out.value.status, 3);
        // The client parses message as a wrapper of the service's answer and reads err_code.
        auto inner = protocol::parse<protocol::WithDrawBaseModel<protocol::ResponseError>>(out.value.message);
        ASSERT_TRUE(inner && inner->data) << out.value.message;
        EXPECT_EQ(inner->data->err_code, err);
        EXPECT_EQ(inner->data->result_code, "FAIL");
        EXPECT_EQ(balance(p), 2 * kYuan);
        auto ledger = services->wallet.recent(p.id, 5).value;
        // Newest first: the refund of 1, the debit of 1, and the starting credit of 2. Debit and
        // refund are separate entries joined by one reference, so a refund can be traced to its
        // debit.
        ASSERT_EQ(ledger.size(), 3u);
        EXPECT_EQ(ledger[0].reason, "withdraw_refund");
        EXPECT_EQ(ledger[0].amount, kYuan);
        EXPECT_EQ(ledger[0].reference, ledger[1].reference);

        // Asked again, the same application answers the same and moves no money.
        auto repeat = apply(p, "1", 50);
        EXPECT_EQ(repeat.value.code, out.value.code);
        EXPECT_EQ(repeat.value.message, out.value.message);
        EXPECT_EQ(repeat.value.id, out.value.id);
        EXPECT_TRUE(repeat.value.repeated);
        EXPECT_EQ(services->wallet.recent(p.id, 5).value.size(), 3u);
    }
    EXPECT_TRUE(payments.paid().empty());
    expectBooksBalance();
}

// An application is known by its player, amount and time. The wallet goes from 10 to 9 for the
// first, stays at 9 for the repeat, then falls to 8 for 1 at time 78 and to 3 for 5 at time 77.
TEST_F(WithdrawRules, RepeatsAreOneApplication) {
    Player p = player("dev-repeat", 10 * kYuan);
    auto first = apply(p, "1", 77);
    ASSERT_EQ(first.value.code, code::kOk);
    auto second = apply(p, "1", 77);
    EXPECT_EQ(second.value.code, first.value.code);
    EXPECT_EQ(second.value.msg, first.value.msg);
    EXPECT_EQ(second.value.id, first.value.id);
    EXPECT_TRUE(second.value.repeated);
    EXPECT_EQ(balance(p), 9 * kYuan);
    EXPECT_EQ(payments.paid().size(), 1u);
    // A different time or amount is another application.
    EXPECT_NE(apply(p, "1", 78).value.id, first.value.id);
    EXPECT_NE(apply(p, "5", 77).value.id, first.value.id);
    EXPECT_EQ(balance(p), 3 * kYuan);
    // A repeat is recognised even once the balance could no longer pay it.
    auto late = apply(p, "5", 77);
    // Only 3 yuan are left for a 5 yuan request, so kOk requires the repeat to be looked up before
    // the balance is checked.
    EXPECT_EQ(late.value.code, code::kOk);
    EXPECT_TRUE(late.value.repeated);
    expectBooksBalance();
}

TEST_F(WithdrawRules, ListShowsTheCallersApplicationsNewestFirst) {
    Player p = player("dev-list", 10 * kYuan);
    Player other = player("dev-list-other", 10 * kYuan);
    ASSERT_EQ(apply(p, "0.3", 1).value.code, code::kOk);
    ASSERT_EQ(apply(other, "1", 1).value.code, code::kOk);
    server::standins::PaymentFaults faults;
    faults.refuseOpenIds[p.openid] = "NO_AUTH";
    // Set after the 0.3 was paid, so the history holds one paid application, status 2, and one
    // refused, status 3.
    payments.setFaults(faults);
    ASSERT_EQ(apply(p, "1", 2).value.code, code::kPaymentRefused);
    auto list = withdrawals->list(p.caller(), 1, 50);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value.size(), 2u);
    EXPECT_EQ(list.value[0].withdraw_value, *Decimal::parse("1"));
    EXPECT_EQ(list.value[0].status, 3);
    EXPECT_EQ(list.value[1].withdraw_value, *Decimal::parse("0.3"));
    EXPECT_EQ(list.value[1].status, 2);
    // Pages count from 1: with one entry a page, page 2 holds the older of the two.
    EXPECT_EQ(withdrawals->list(p.caller(), 2, 1).value.size(), 1u);
    EXPECT_EQ(withdrawals->list(p.caller(), 1, 0).status.code, Code::BadRequest);
    svc::Caller forged = p.caller();
    forged.userId = other.id;
    EXPECT_EQ(withdrawals->list(forged, 1, 50).status.code, Code::Unauthorized);
}

}  // namespace
}  // namespace wdtest
