/*
 * Gives each test its own world, built by open() from the bottom up: database, schema, services
 * with their seeded configuration, then withdrawals. A test sets the tiers, creates players with
 * player() and sends their applications through apply(), which uses the session token and openid
 * kept in Player. balance(), row() and expectBooksBalance() then read the outcome back from the
 * store. Time is the manual clock, so leases and retries inside the test process move only when
 * the test advances it.
 */
#pragma once
// A real SQLite database in a fresh directory, the shipped configuration, a manual clock, the
// server's services, the withdrawal service over an in-process payment stand-in, and helpers
// that make bound, funded players.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/service/Payout.h"
#include "server/service/Services.h"
#include "server/service/Withdrawals.h"
#include "server/standins/PaymentStandIn.h"
#include "server/store/SqliteDb.h"
#include "server/store/WithdrawQueries.h"

namespace wdtest {

namespace svc = server::service;
namespace st = server::store;

// Amounts are whole units, so fractions of a yuan stay exact: 0.3 yuan is 30'000'000.
constexpr std::int64_t kYuan = 100'000'000;
constexpr std::int64_t kAppId = 7;
// 2027-01-04 16:00 in UTC+8: eight hours before the players' midnight.
constexpr std::int64_t kStart = 1'799'035'200 + 4 * 3600;

// Owns a directory with a unique name and deletes it with everything in it at the end. /dev/shm is
// preferred where it exists because it is held in memory.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm/wdtestXXXXXX" : "/tmp/wdtestXXXXXX";
        // mkdtemp writes the final name over the XXXXXX, so it needs a buffer it may change.
        char* made = ::mkdtemp(base.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path = made;
    }
    ~TempDir() {
        // The error_code form reports a failed removal instead of throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Player {
    std::int64_t id = 0;
    std::string token;
    std::string openid;
    svc::Caller caller() const { return {kAppId, token, id}; }
};

class WithdrawFixture : public ::testing::Test {
protected:
    // The options are kept because open() builds the withdrawal service anew each time and must
    // give it the same ones.
    explicit WithdrawFixture(svc::WithdrawalOptions options = {}) : wdOptions_(std::move(options)) {}

    void SetUp() override {
        open();
    }

    void open(int poolSize = 8) {
        withdrawals.reset();
        services.reset();
        store.reset();
        st::SqliteOptions o;
        o.path = (dir.path / "server.db").string();
        o.poolSize = poolSize;
        // SQLite allows one writer at a time; with this a competing thread or process waits for
        // the lock instead of failing at once.
        o.busyTimeoutMs = 20000;
        store = std::make_unique<st::Store>(std::make_unique<st::SqliteDb>(o));
        st::migrate(store->db(), clock.now());
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{});
        ASSERT_TRUE(services->config.seed(svc::shippedSeeds()).ok());
        withdrawals = std::make_unique<svc::Withdrawals>(*store, clock, services->options(), wdOptions_, payments);
    }

    // Tiers as the tests want them: (yuan text, count) pairs.
    void setTiers(std::initializer_list<std::pair<const char*, int>> tiers) {
        // {"0.3", 5} becomes {"money_level":[{"money":0.3,"count":5}]}. The amount is copied as
        // text, so it must be a valid JSON number.
        std::string json = "{\"money_level\":[";
        bool first = true;
        for (auto [money, count] : tiers) {
            if (!first) json += ",";
            first = false;
            json += "{\"money\":" + std::string(money) + ",\"count\":" + std::to_string(count) + "}";
        }
        json += "]}";
        auto s = services->config.set(wdOptions_.configKey, json);
        ASSERT_TRUE(s.ok()) << s.message;
    }

    Player player(const std::string& device, std::int64_t balance, bool bind = true) {
        Player p;
        auto login = services->accounts.login(kAppId, {device, "100", "CN", ""});
        EXPECT_TRUE(login.ok()) << login.status.message;
        p.id = login.value.user.id;
        p.token = login.value.sessionToken;
        if (bind) {
            p.openid = "o-" + device;
            auto bound = services->accounts.bind(p.caller(), {"token", p.openid, device, "", ""});
            EXPECT_TRUE(bound.ok()) << bound.status.message;
            // Later calls use the token that binding returned, not the one from login.
            p.token = bound.value.sessionToken;
        }
        // Skipped at zero, as the wallet refuses an entry of zero. The fixed reference "seed"
        // means one such credit per player.
        if (balance > 0) {
            auto credit = services->wallet.apply(p.id, balance, "test_credit", "seed");
            EXPECT_TRUE(credit.ok()) << credit.status.message;
        }
        return p;
    }

    svc::Outcome<svc::WithdrawAnswer> apply(const Player& p, const char* yuan, std::int64_t t) {
        // yuan must parse as a decimal, since the result is used unchecked. Calling again with the
        // same player, amount and t sends a repeat, not a new application.
        return withdrawals->apply(p.caller(), {*Decimal::parse(yuan), t, p.openid});
    }

    std::int64_t balance(const Player& p) { return services->wallet.state(p.id).value.balance; }

    st::Withdrawal row(std::int64_t id) {
        return store->read([&](st::Queries& q) { return st::WithdrawQueries(q).byId(id).value(); });
    }

    void expectBooksBalance() {
        auto mismatches = services->wallet.audit();
        ASSERT_TRUE(mismatches.ok());
        EXPECT_TRUE(mismatches.value.empty()) << "wallets whose balance is not their ledger: "
                                              << mismatches.value.size();
    }

    // Members are destroyed from the last to the first, so the services go before the store, and
    // the store before the payments, the clock and the directory that holds its file. Keep this
    // order.
    TempDir dir;
    svc::ManualClock clock{kStart};
    svc::WithdrawalOptions wdOptions_;
    server::standins::PaymentStandIn payments;
    std::unique_ptr<st::Store> store;
    std::unique_ptr<svc::Services> services;
    std::unique_ptr<svc::Withdrawals> withdrawals;
};

}  // namespace wdtest
