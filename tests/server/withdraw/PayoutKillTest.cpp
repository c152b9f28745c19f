// Payout workers as real shoplink-server processes, killed with SIGKILL at random points while
// they pay, and restarted: every application ends paid or refunded, none is paid twice (the
// payment stand-in's own log says so), and every balance is its ledger.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>

#include "server/standins/StandInServer.h"
#include "WithdrawFixture.h"

namespace wdtest {
namespace {

namespace code = svc::wdcode;
using namespace std::chrono_literals;

// Starts one worker process on the test's data directory and returns its pid to the parent; the
// child never returns from here. A failed fork gives -1, which kill9 ignores.
pid_t startWorker(const std::filesystem::path& data, const std::filesystem::path& settings) {
    std::string program = SHOPLINK_SERVER_PROGRAM;
    std::vector<std::string> args{program, "--data-dir", data.string(), "--settings", settings.string(),
                                  "withdrawals", "work"};
    std::vector<char*> argv;
    // argv only points into args, so args must stay alive and unchanged until execv. The closing
    // null is how execv finds the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork, like argv: the test process has threads of its own, and a child
    // forked from such a process should do very little, and allocate nothing, before exec.
    std::string errPath = (data / "worker-stderr.txt").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Appending lets both workers and all their restarts share one log without overwriting
        // each other's lines.
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) ::dup2(err, 2);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// SIGKILL cannot be caught, so the worker gets no chance to finish a transfer or release a claim.
// Waiting for it ensures that the old process is gone before another starts under its name.
// Setting pid to -1 makes a second call do nothing.
void kill9(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// With -1 every amount lies above the inline limit, so applying never pays and all transfers come
// from the worker processes. The daily limit leaves room for the ten applications each player
// makes.
svc::WithdrawalOptions everythingWaits() {
    svc::WithdrawalOptions o;
    o.payInlineUpTo = -1;
    o.maxPerDay = 100;
    return o;
}

class PayoutKill : public WithdrawFixture {
protected:
    PayoutKill() : WithdrawFixture(everythingWaits()) {}
};

TEST_F(PayoutKill, WorkersKilledAtRandomPointsPayEveryApplicationOnce) {
    setTiers({{"1", -1}, {"5", -1}, {"20", -1}});
    // Faults from the payment service too: lost answers, answers that never come, refusals.
    server::standins::PaymentFaults faults;
    faults.timeoutRate = 0.15;
    faults.lostAnswerRate = 0.15;
    faults.systemErrorRate = 0.1;
    faults.seed = 77;
    payments.setFaults(faults);
    server::standins::StandInServer standIns({}, payments);
    standIns.start(0);

    constexpr int kPayouts = 100;
    std::vector<Player> players;
    std::map<std::int64_t, std::int64_t> funded;
    for (int i = 0; i < 10; ++i) {
        // 300 yuan covers all that one player asks for: the largest total is 98 (four times 20,
        // three times 5, three times 1).
        players.push_back(player("dev-kill-" + std::to_string(i), 300 * kYuan));
        funded[players.back().id] = 300 * kYuan;
    }
    const char* amounts[] = {"1", "5", "20"};
    for (int i = 0; i < kPayouts; ++i) {
        // 1000 + i gives each application its own time, so none is taken for a repeat of another.
        auto out = apply(players[i % 10], amounts[i % 3], 1000 + i);
        ASSERT_EQ(out.value.code, code::kOk) << out.value.msg;
        ASSERT_TRUE(withdrawals->approve(out.value.id).ok());
    }

    auto data = dir.path;
    // Each worker gets its own file because the name in it decides whose claims a restarted
    // process can take back. The lease and retry delays are short so that interrupted work comes
    // round again within the test.
    auto settingsFor = [&](const std::string& name) {
        auto path = dir.path / (name + ".json");
        std::ofstream f(path);
        f << R"({"withdrawal": {"payment_url": ")" << standIns.baseUrl() << R"(", "worker_name": ")" << name
          << R"(", "lease_seconds": 2, "retry_seconds": 1, "poll_ms": 20, "max_per_day": 100}})";
        return path;
    };
    const std::filesystem::path settings[2] = {settingsFor("payout-a"), settingsFor("payout-b")};
    // Counts the applications still waiting (status 1) from the database, which the worker
    // processes update.
    auto open = [&] {
        return store->read([](st::Queries& q) { return st::WithdrawQueries(q).byStatus(1, 1000).size(); });
    };

    // Two workers at once; again and again one of them is killed after a random number of
    // further transfers (sometimes none) and started again under its name.
    std::mt19937 random(4242);
    pid_t pids[2] = {startWorker(data, settings[0]), startWorker(data, settings[1])};
    int kills = 0;
    for (int round = 0; round < 40 && open() > 0; ++round) {
        int victim = static_cast<int>(random() % 2);
        int more = static_cast<int>(random() % 6);
        // Waits for 0 to 5 further transfer calls, but at most 3 seconds, since no call may come
        // while what is left waits for a retry.
        payments.waitForCalls(payments.totalCalls() + more, 3s);
        kill9(pids[victim]);
        ++kills;
        pids[victim] = startWorker(data, settings[victim]);
    }
    // Then they run until nothing is left open (bounded: a retry comes within seconds).
    for (int i = 0; i < 600 && open() > 0; ++i) payments.waitForCalls(payments.totalCalls() + 1, 100ms);
    // Both workers must be gone before the results are read, or rows could still change between
    // the checks.
    kill9(pids[0]);
    kill9(pids[1]);

    auto rows = withdrawals->byStatus(0, 1000).value;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPayouts));
    std::map<std::string, int> paidTimes;
    // Counted from the payment side's log, which does not depend on what the workers wrote to the
    // database.
    for (const auto& t : payments.paid()) ++paidTimes[t.reference];
    int paid = 0, refunded = 0;
    std::map<std::int64_t, std::int64_t> paidOut;
    for (const auto& r : rows) {
        ASSERT_NE(r.status, 1) << "application " << r.id << " never finished";
        if (r.status == 2) {
            ++paid;
            EXPECT_EQ(paidTimes[r.transferRef], 1) << r.transferRef;
            paidOut[r.userId] += r.amount;
        } else {
            ++refunded;
            EXPECT_EQ(r.status, 3);
            // count() does not insert. With [] each refunded reference would gain a zero entry and
            // fail the check after this loop.
            EXPECT_EQ(paidTimes.count(r.transferRef), 0u) << "refunded and paid: " << r.transferRef;
        }
    }
    for (const auto& [ref, times] : paidTimes) EXPECT_EQ(times, 1) << ref;
    // Together with the per-row checks this rules out a transfer that no paid application accounts
    // for.
    EXPECT_EQ(payments.paid().size(), static_cast<std::size_t>(paid));
    // A refunded application leaves no trace in the balance, so only the paid amounts are missing
    // from the 300 yuan.
    for (const Player& p : players) EXPECT_EQ(balance(p), funded[p.id] - paidOut[p.id]);
    expectBooksBalance();
    RecordProperty("kills", std::to_string(kills));
    RecordProperty("paid", std::to_string(paid));
    RecordProperty("refunded", std::to_string(refunded));
    RecordProperty("transfer_calls", std::to_string(payments.totalCalls()));
    // Had the queue drained after a few rounds, the checks above would prove little about kills.
    EXPECT_GT(kills, 10);
    standIns.stop();
}

}  // namespace
}  // namespace wdtest
