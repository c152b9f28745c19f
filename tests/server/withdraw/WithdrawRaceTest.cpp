// Many players applying at once, with repeats, over balances that cover only part of what they
// ask for: the wallet never goes below zero, each application is debited and paid at most once,
// and every balance is its ledger's sum.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "WithdrawFixture.h"

namespace wdtest {
namespace {

namespace code = svc::wdcode;

// No more than the 1000 applications sent in all, so the daily limit cannot be what refuses one.
svc::WithdrawalOptions roomyDays() {
    svc::WithdrawalOptions o;
    o.maxPerDay = 1000;
    return o;
}

class WithdrawRace : public WithdrawFixture {
protected:
    WithdrawRace() : WithdrawFixture(roomyDays()) {}
};

TEST_F(WithdrawRace, ThousandApplicationsFromFiftyPlayers) {
    // SetUp has already opened the database; this reopens it with one connection for each of the
    // 16 threads, before any players exist.
    open(/*poolSize=*/16);
    setTiers({{"0.3", -1}, {"1", -1}, {"5", -1}});
    constexpr int kPlayers = 50;
    constexpr int kApplications = 1000;
    std::vector<Player> players;
    std::vector<std::int64_t> funded;
    for (int i = 0; i < kPlayers; ++i) {
        // 0, 3, 6, 9 or 12 yuan plus 0, 0.3 or 0.6. Player 7 gets 6.3, while players 0, 15, 30 and
        // 45 get nothing.
        std::int64_t units = (i % 5) * 3 * kYuan + (i % 3) * kYuan * 3 / 10;  // some cover nothing
        players.push_back(player("dev-crowd-" + std::to_string(i), units));
        funded.push_back(units);
    }
    // One in five players' transfers are refused, so refunds race the debits too.
    server::standins::PaymentFaults faults;
    // Every fifth player has at most 0.6 yuan, so it is their 0.3 applications that get debited,
    // refused and refunded.
    for (int i = 0; i < kPlayers; i += 5) faults.refuseOpenIds[players[i].openid] = "SYSTEMERROR";
    payments.setFaults(faults);

    struct Ask {
        int player;
        const char* yuan;
        std::int64_t t;
    };
    // The seed fixes the list of applications; only the way the threads interleave differs between
    // runs.
    std::mt19937 random(20261225);
    const char* amounts[] = {"0.3", "1", "5"};
    std::vector<Ask> asks;
    while (asks.size() < kApplications) {
        Ask a{static_cast<int>(random() % kPlayers), amounts[random() % 3], static_cast<std::int64_t>(1 + random() % 12)};
        asks.push_back(a);
        // The size is checked again so that a repeat cannot push the list past 1000.
        if (random() % 4 == 0 && asks.size() < kApplications) asks.push_back(a);  // the network's repeat
    }
    // Moves repeats away from their originals, so the two can meet on different threads and in
    // either order.
    std::shuffle(asks.begin(), asks.end(), random);

    // One slot per application, sized beforehand: each thread writes only the slots it drew from
    // next, so the vector needs no lock.
    std::vector<svc::Outcome<svc::WithdrawAnswer>> answers(asks.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < asks.size(); i = next++)
                answers[i] = apply(players[asks[i].player], asks[i].yuan, asks[i].t);
        });
    for (auto& t : threads) t.join();

    // Repeats of one application got one answer and one row.
    std::map<std::tuple<int, std::string, std::int64_t>, std::int64_t> idOf;
    int accepted = 0, balanceRefusals = 0, refusedTransfers = 0;
    for (std::size_t i = 0; i < asks.size(); ++i) {
        const auto& out = answers[i];
        ASSERT_TRUE(out.ok()) << out.status.message;
        // A balance refusal records no application and has no id to compare. A repeat may even
        // fare differently, if a refund arrives in between, so it is left out of the map.
        if (out.value.code == code::kBalance) {
            ++balanceRefusals;
            continue;
        }
        ASSERT_TRUE(out.value.code == code::kOk || out.value.code == code::kPaymentRefused) << out.value.code;
        auto key = std::make_tuple(asks[i].player, std::string(asks[i].yuan), asks[i].t);
        // The first answer for a key stores its id and counts as one application; each further
        // answer must carry the same id.
        auto [it, fresh] = idOf.emplace(key, out.value.id);
        if (!fresh) {
            EXPECT_EQ(it->second, out.value.id);
        } else {
            ++accepted;
            if (out.value.code == code::kPaymentRefused) ++refusedTransfers;
        }
    }
    RecordProperty("applications", std::to_string(accepted));
    RecordProperty("balance_refusals", std::to_string(balanceRefusals));
    RecordProperty("refused_transfers", std::to_string(refusedTransfers));
    // If every balance had sufficed, or no transfer had been refused, the races this test is about
    // would not have happened.
    EXPECT_GT(balanceRefusals, 0);  // the balances covered only some
    EXPECT_GT(refusedTransfers, 0);

    auto rows = withdrawals->byStatus(0, 10000).value;
    // One row per distinct application: neither repeats nor balance refusals left rows of their
    // own.
    EXPECT_EQ(static_cast<int>(rows.size()), accepted);
    std::map<std::string, int> paidTimes;
    for (const auto& t : payments.paid()) ++paidTimes[t.reference];
    std::map<std::int64_t, std::int64_t> paidOut;  // by user
    for (const auto& r : rows) {
        if (r.status == 2) {
            EXPECT_EQ(paidTimes[r.transferRef], 1) << r.transferRef;
            paidOut[r.userId] += r.amount;
        } else {
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(paidTimes.count(r.transferRef), 0u) << r.transferRef;
        }
    }
    // Compares the whole payment log with the paid rows, which also catches a transfer that
    // belongs to no row.
    EXPECT_EQ(payments.paid().size(), static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(),
                                                                             [](auto& r) { return r.status == 2; })));
    for (int i = 0; i < kPlayers; ++i) {
        std::int64_t b = balance(players[i]);
        EXPECT_GE(b, 0);
        // Refused transfers must have been credited back in full, so a player lacks only what was
        // really paid out.
        EXPECT_EQ(b, funded[i] - paidOut[players[i].id]) << "player " << i;
    }
    expectBooksBalance();
}

}  // namespace
}  // namespace wdtest
