// Three shoplink-server processes on one PostgreSQL database, clients spread over them: the
// once-only rules hold across processes (one impression checked everywhere at once pays once, a
// check waits for a callback that lands on another process), a thousand concurrent withdrawal
// applications never overdraw and are paid once each by payout workers in all three, and a
// process killed with SIGKILL mid-run loses nothing it had answered.
// PostgreSQL pass only (SHOPLINK_TEST_PG).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "protocol/AdCallback.h"
#include "protocol/RewardRecords.h"
#include "protocol/WithdrawRecords.h"
#include "server/service/Withdrawals.h"
#include "server/standins/AdNetworkSender.h"
#include "server/standins/StandInServer.h"
#include "server/store/WithdrawQueries.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;
using namespace std::chrono_literals;
namespace code = svc::wdcode;
namespace cb = protocol::adcallback;

// argsFor() lists this id with the key in every process's settings, and network() sends under it;
// the two must agree or the callbacks are not accepted.
constexpr const char* kKeyId = "net-1";

// One shoplink-server child: started with its flags, its port read from its first line.
class ServerProcess {
public:
    ServerProcess(std::vector<std::string> args, std::filesystem::path errLog)
        : args_(std::move(args)), errLog_(std::move(errLog)) {}
    // Ends the child even when a test fails or throws, so no server outlives its test.
    ~ServerProcess() { kill9(); }

    // Forks and executes the program with its output on a pipe, then reads until the first line is
    // complete and takes the port from it. It returns only once the server has announced itself,
    // and throws if the line never comes or reads otherwise.
    int start() {
        int out[2];
        // Close-on-exec keeps both pipe ends out of servers started later. The copy that dup2
        // makes on descriptor 1 does not carry the flag, so the child's own output survives execv.
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Built before the fork because restart() runs while client threads are alive, and a child
        // forked from a threaded process should not allocate memory before exec. The pointers lead
        // into args_, which this object keeps.
        std::vector<char*> argv;
        for (auto& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            // Opened for appending, so a process started again under the same number adds to the
            // log of the one that was killed.
            int err = ::open(errLog_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) ::dup2(err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Waits on the pipe, bounded: a start on a loaded machine still comes within seconds.
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            // Wakes at least once a second, so the deadline is checked even if the child prints
            // nothing.
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            // End of file means the child closed its output, usually by exiting. The incomplete
            // line then fails the check below.
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        // Looks backwards from the newline for the last colon, so colons within the address do no
        // harm and text after the first line is ignored. "listening on host:40123" gives 40123,
        // and stoi stops at the newline.
        auto colon = line.rfind(':', line.find('\n'));
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos)
            throw std::runtime_error("server did not start: '" + line + "' (see " + errLog_.string() + ")");
        port_ = std::stoi(line.substr(colon + 1));
        return port_;
    }

    // SIGKILL leaves the server no chance to finish or clean up, which is what the kill test
    // needs. waitpid returns once the process is gone and reaped, and the -1 makes a second call,
    // such as the destructor's, do nothing.
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int port() const { return port_; }

private:
    std::vector<std::string> args_;
    std::filesystem::path errLog_;
    pid_t pid_ = -1;
    int port_ = 0;
};

class Cluster : public ::testing::Test {
protected:
    static constexpr int kProcesses = 3;

    void SetUp() override {
        if (pgUrl().empty()) GTEST_SKIP() << "PostgreSQL pass only (SHOPLINK_TEST_PG is not set)";
        // The test's own view of the shared database: players, their funds, the tiers.
        store = openStore(dir.path, 8);
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{});
        ASSERT_TRUE(services->config.seed(svc::shippedSeeds()).ok());
        // One payment service and one open platform for every process, as in production: the
        // once-only payment is judged by the service's own log.
        standIns = std::make_unique<server::standins::StandInServer>(server::standins::WxSettings{}, payments);
        standIns->start(0);
        // Built from the process id and the time, so each run has a key of its own. The servers
        // get it through their settings and the test signs with the same string.
        key = "k" + std::to_string(::getpid()) + "-" + std::to_string(clock.now()) + "-cluster";
        for (int i = 0; i < kProcesses; ++i) {
            processes.push_back(std::make_unique<ServerProcess>(argsFor(i), dir.path / ("server-" + std::to_string(i) + ".err")));
            ports[i] = processes.back()->start();
        }
    }
    void TearDown() override {
        // The servers go first, so none is left calling a payment service that has stopped.
        // standIns is still null when SetUp skipped.
        processes.clear();
        if (standIns) standIns->stop();
    }

    // Writes one process's settings file and answers its command line. The processes differ only
    // in name, which also names the payout worker, the data directory and the log; the database,
    // the keys and the payment service are shared. Calling it again for the same number gives the
    // same worker name.
    std::vector<std::string> argsFor(int i) {
        auto name = "proc-" + std::to_string(i);
        auto settings = dir.path / (name + ".json");
        // With pay_inline_up_to at 1, withdrawals of 0.3 and 1 are paid within the request and
        // those of 5 are left to the workers. The lease and the retry are a few seconds long, so
        // unfinished payouts come round again well within drain()'s limit.
        Json s = {
            {"servers", {{"test", {{"app_id", kTestApp}, {"app_key", kTestKey}, {"iv", kIv}}}}},
            {"limits", {{"workers", 16}}},
            {"store", {{"connections", 20}}},
            {"rewards",
             {{"callback_keys", {{kKeyId, key}}}, {"check_wait_ms", 20000}, {"check_poll_ms", 5},
              {"max_waiting_checks", 8}}},  // fewer than the workers: callbacks still find one
            {"withdrawal",
             {{"payment_url", standIns->baseUrl()}, {"worker_name", name}, {"poll_ms", 20}, {"max_per_day", 1000},
              {"pay_inline_up_to", "1"}, {"lease_seconds", 5}, {"retry_seconds", 1}}},
            {"wechat", {{"api_url", standIns->baseUrl()}}},
        };
        std::ofstream(settings) << s.dump();
        std::filesystem::create_directories(dir.path / name);
        // The tables live in this test's schema of the cluster's database.
        std::string url = pgUrl() + "&options=-csearch_path%3D" + pgSchemaOf(dir.path);
        // Port 0 lets the system pick a free one, which start() then reads from the first line.
        return {SHOPLINK_SERVER_PROGRAM, "--db", url, "--port", "0", "--settings", settings.string(),
                "--data-dir", (dir.path / name).string(), "--log", (dir.path / (name + ".log")).string()};
    }

    void restart(int i) {
        // Assigning the new object destroys the old one, which kills its child if it still runs,
        // before the new server is started on the next line.
        processes[i] = std::make_unique<ServerProcess>(argsFor(i), dir.path / ("server-" + std::to_string(i) + ".err"));
        ports[i] = processes[i]->start();
    }

    struct Player {
        std::int64_t id = 0;
        std::string token;
        std::string openid;
    };
    // Logs in, binds an openid and funds the wallet, all directly on the shared database rather
    // than through a server. The token kept is the one bind answers, not the one from login. A
    // balance of 0 writes no ledger entry, which the impression tests rely on when they count
    // entries.
    Player player(const std::string& device, std::int64_t balance) {
        Player p;
        auto login = services->accounts.login(kTestApp, {device, "100", "cn", ""});
        EXPECT_TRUE(login.ok()) << login.status.message;
        p.id = login.value.user.id;
        p.openid = "o-" + device;
        auto bound = services->accounts.bind({kTestApp, login.value.sessionToken, p.id}, {"token", p.openid, device, "", ""});
        EXPECT_TRUE(bound.ok()) << bound.status.message;
        p.token = bound.value.sessionToken;
        if (balance > 0) {
            EXPECT_TRUE(services->wallet.apply(p.id, balance, "test_credit", "seed").ok());
        }
        return p;
    }
    static WireClient::Session session(const Player& p) { return {static_cast<int>(p.id), p.token, {}}; }

    void setTiers(const std::string& json) {
        auto s = services->config.set("shoplink_wd_1", json);
        ASSERT_TRUE(s.ok()) << s.message;
    }

    cb::Callback impression(const std::string& id, std::int64_t user) const {
        cb::Callback c;
        c.impId = id;
        c.userId = static_cast<int>(user);
        c.placement = "rv_redbag";
        c.revenue = Decimal::parse("0.6").value();
        c.time = clock.now();
        return c;
    }
    server::standins::AdNetworkSender network(int process) const { return {ports[process], kKeyId, key}; }

    static Answer check(WireClient& c, const Player& p, const std::string& impId) {
        protocol::CheckAdRequest r;
        r.user_id = static_cast<int>(p.id);
        r.app_id = static_cast<int>(kTestApp);
        r.uniq_id = impId;
        // The client claims 5, but the tests expect 0.3 to be paid, so the claim must not decide
        // the amount.
        r.rv_value = Decimal::parse("5").value();
        r.is_money = 1;
        r.app_ver = 100;
        r.t = 1;
        return c.post(path(wire::kCheckAd), r, p.token);
    }
    // Player, amount and client time t together make one application; sending the same three again
    // is a repeat that must not create a second.
    static Answer apply(WireClient& c, const Player& p, const char* yuan, std::int64_t t) {
        protocol::CacheRequest r;
        r.user_id = static_cast<int>(p.id);
        r.app_id = static_cast<int>(kTestApp);
        r.wd_type = 1;
        r.withdraw_value = *Decimal::parse(yuan);
        r.openid = p.openid;
        r.t = t;
        return c.post(path(wire::kWithdrawApply), r, p.token);
    }

    std::size_t openApplications() {
        // Status 1 is an application still open. Elsewhere the tests ask for status 0, which
        // selects rows of every status.
        return store->read([](st::Queries& q) { return st::WithdrawQueries(q).byStatus(1, 100000).size(); });
    }
    // The operator approves what waits for approval; the payout workers finish what is open.
    // Bounded, waiting on the payment service's calls.
    void drain() {
        store->write([&](st::Queries& q) {
            st::WithdrawQueries wq(q);
            for (const auto& w : wq.waiting(100000)) wq.approve(w.id, clock.now());
        });
        // Each round ends at the next payment call or after 100 ms, so 1200 rounds wait two
        // minutes at most, and the loop stops as soon as nothing is open.
        for (int i = 0; i < 1200 && openApplications() > 0; ++i) payments.waitForCalls(payments.totalCalls() + 1, 100ms);
        ASSERT_EQ(openApplications(), 0u) << "applications left unpaid";
    }
    std::vector<st::LedgerEntry> ledger(std::int64_t user) { return services->wallet.recent(user, 100000).value; }
    std::int64_t balance(std::int64_t user) { return services->wallet.state(user).value.balance; }

    // Every paid application was paid once, every refused one never, and the payment
    // service paid nothing else; answers the amount paid out per user.
    std::map<std::int64_t, std::int64_t> expectPaidOnceEach() {
        // Call drain() first: a row that is still open is neither paid (2) nor refused (3) and
        // fails here.
        auto rows = store->read([](st::Queries& q) { return st::WithdrawQueries(q).byStatus(0, 100000); });
        std::map<std::string, int> paidTimes;
        for (const auto& t : payments.paid()) ++paidTimes[t.reference];
        std::map<std::int64_t, std::int64_t> paidOut;
        std::size_t paid = 0;
        for (const auto& r : rows) {
            if (r.status == 2) {
                ++paid;
                EXPECT_EQ(paidTimes[r.transferRef], 1) << r.transferRef;
                paidOut[r.userId] += r.amount;
            } else {
                EXPECT_EQ(r.status, 3) << "application " << r.id;
                // Uses count() because the [] operator would add the reference with a count of 0,
                // and the loop below would then report it as an error.
                EXPECT_EQ(paidTimes.count(r.transferRef), 0u) << "refunded and paid: " << r.transferRef;
            }
        }
        for (const auto& [ref, times] : paidTimes) EXPECT_EQ(times, 1) << ref;
        // Every paid row has exactly one payment, so equal totals mean that no payment was made
        // under a reference belonging to no application.
        EXPECT_EQ(payments.paid().size(), paid);
        return paidOut;
    }
    void expectBooksBalance() {
        auto mismatches = services->wallet.audit();
        ASSERT_TRUE(mismatches.ok());
        EXPECT_TRUE(mismatches.value.empty()) << "wallets whose balance is not their ledger";
    }

    TempDir dir;
    svc::SystemClock clock;
    // Declared before services, which holds a reference to it, so that it is destroyed after them.
    std::unique_ptr<st::Store> store;
    std::unique_ptr<svc::Services> services;
    server::standins::PaymentStandIn payments;
    std::unique_ptr<server::standins::StandInServer> standIns;
    std::string key;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    // Read by client threads while a restarted process takes a new port.
    std::array<std::atomic<int>, kProcesses> ports{};
};

TEST_F(Cluster, OneImpressionCheckedOnEveryProcessAtOncePaysOnce) {
    Player p = player("dev-cluster-imp", 0);
    constexpr int kChecks = 60;
    // Sized before any thread starts, and each thread writes only its own element, so no lock is
    // needed. The results are read after the joins.
    std::vector<Answer> answers(kChecks);
    std::vector<int> statuses(kProcesses * 3);
    std::vector<std::thread> threads;
    for (int i = 0; i < kChecks; ++i)
        threads.emplace_back([&, i] {
            WireClient c(ports[i % kProcesses]);
            answers[i] = check(c, p, "imp-everywhere");
        });
    // The network delivers the one callback several times, to every process.
    const cb::Callback callback = impression("imp-everywhere", p.id);
    for (int i = 0; i < kProcesses * 3; ++i)
        threads.emplace_back([&, i] { statuses[i] = network(i % kProcesses).send(callback); });
    for (auto& t : threads) t.join();

    for (int s : statuses) EXPECT_EQ(s, 200);
    // A check that came before the callback when its process's waiting places were taken
    // answers false (the client asks again); every valid answer is the one payment.
    for (const Answer& a : answers) {
        ASSERT_EQ(a.code(), 0) << a.plain;
        if (a.data().at("isValid").get<bool>()) {
            EXPECT_EQ(a.data().at("money").dump(), "0.3");
        }
    }
    // Every process must now recognise the payment, whichever of them made it. The single ledger
    // entry checked afterwards shows that these three extra checks paid nothing more.
    for (int i = 0; i < kProcesses; ++i) {
        WireClient again(ports[i]);
        Answer a = check(again, p, "imp-everywhere");
        ASSERT_EQ(a.code(), 0) << a.plain;
        EXPECT_TRUE(a.data().at("isValid").get<bool>()) << "process " << i << ": " << a.plain;
    }
    auto entries = ledger(p.id);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].reference, "imp-everywhere");
    // 30 * kYuan / 100 is 0.3 yuan in whole units, with no floating point involved.
    EXPECT_EQ(balance(p.id), 30 * kYuan / 100);
    expectBooksBalance();
}

TEST_F(Cluster, ACheckWaitsForACallbackThatLandsOnAnotherProcess) {
    Player p = player("dev-cluster-late", 0);
    for (int i = 0; i < kProcesses; ++i) {
        SCOPED_TRACE(i);
        std::string imp = "imp-late-" + std::to_string(i);
        Answer answer;
        // Nothing forces the check to arrive before the callback, and both orders must answer
        // true. For i = 2 the check waits in process 2 while the callback goes to process 0.
        std::thread checking([&] {
            WireClient c(ports[i]);
            answer = check(c, p, imp);
        });
        // The callback goes to the next process, not the one the check waits in.
        EXPECT_EQ(network((i + 1) % kProcesses).send(impression(imp, p.id)), 200);
        // The thread has to be joined before answer is read. The callback's status is tested with
        // EXPECT for the same reason: an ASSERT would leave the function with the thread unjoined
        // and end the whole program.
        checking.join();
        ASSERT_EQ(answer.code(), 0) << answer.plain;
        EXPECT_TRUE(answer.data().at("isValid").get<bool>()) << answer.plain;
    }
    EXPECT_EQ(ledger(p.id).size(), static_cast<std::size_t>(kProcesses));
}

TEST_F(Cluster, ThousandApplicationsOverThreeProcessesNeverOverdrawAndArePaidOnce) {
    setTiers(R"({"money_level":[{"money":0.3,"count":-1},{"money":1,"count":-1},{"money":5,"count":-1}]})");
    constexpr int kPlayers = 50;
    constexpr std::size_t kApplications = 1000;
    std::vector<Player> players;
    std::vector<std::int64_t> funded;
    for (int i = 0; i < kPlayers; ++i) {
        // Player 7 gets 2 * 3 + 1 * 0.3 = 6.3 yuan; players 0, 15, 30 and 45 get nothing. Such
        // small, uneven sums make many applications compete for too little money.
        std::int64_t units = (i % 5) * 3 * kYuan + (i % 3) * kYuan * 3 / 10;  // some cover nothing
        players.push_back(player("dev-cluster-" + std::to_string(i), units));
        funded.push_back(units);
    }
    server::standins::PaymentFaults faults;
    // Every fifth player is refused by the payment service. These have at most 0.6 yuan, so what
    // reaches the service for them is the 0.3 tier, and the money must come back to the wallet.
    for (int i = 0; i < kPlayers; i += 5) faults.refuseOpenIds[players[i].openid] = "SYSTEMERROR";
    payments.setFaults(faults);

    struct Ask {
        int player;
        const char* yuan;
        std::int64_t t;
    };
    // A fixed seed, so a failure can be run again with the same requests, though not with the same
    // timing between threads.
    std::mt19937 random(20261226);
    const char* amounts[] = {"0.3", "1", "5"};
    std::vector<Ask> asks;
    while (asks.size() < kApplications) {
        // The braces fix the order of the three draws from left to right. There are 50 * 3 * 12 =
        // 1800 different requests, so two separate draws can also coincide; they count as one
        // application.
        Ask a{static_cast<int>(random() % kPlayers), amounts[random() % 3], static_cast<std::int64_t>(1 + random() % 12)};
        asks.push_back(a);
        if (random() % 4 == 0 && asks.size() < kApplications) asks.push_back(a);  // the network's repeat
    }
    std::shuffle(asks.begin(), asks.end(), random);

    // Repeats of one application go to different processes, so the once-only key is what holds.
    std::vector<Answer> answers(asks.size());
    // The threads share this counter, and next++ gives each index to exactly one of them.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 24; ++t)
        threads.emplace_back([&] {
            std::vector<std::unique_ptr<WireClient>> clients;
            for (int port : ports) clients.push_back(std::make_unique<WireClient>(port));
            for (std::size_t i = next++; i < asks.size(); i = next++)
                answers[i] = apply(*clients[i % kProcesses], players[asks[i].player], asks[i].yuan, asks[i].t);
        });
    for (auto& t : threads) t.join();

    // Used as a set of the distinct applications accepted; the mapped value stays 0. emplace
    // reports true only for the first of several equal requests, so repeats do not raise the
    // count.
    std::map<std::tuple<int, std::string, std::int64_t>, std::int64_t> idOf;
    int accepted = 0, balanceRefusals = 0;
    for (std::size_t i = 0; i < asks.size(); ++i) {
        const Answer& a = answers[i];
        ASSERT_EQ(a.status, 200) << "request " << i;
        if (a.code() == code::kBalance) {
            ++balanceRefusals;
            continue;
        }
        // A refusal by the payment service still counts as accepted, since the application was
        // stored before the payment was tried.
        ASSERT_TRUE(a.code() == code::kOk || a.code() == code::kPaymentRefused) << a.plain;
        auto once = std::make_tuple(asks[i].player, std::string(asks[i].yuan), asks[i].t);
        if (idOf.emplace(once, 0).second) ++accepted;
    }
    // Without refusals for lack of money, the test would not have put the overdraw rule under any
    // strain.
    EXPECT_GT(balanceRefusals, 0);
    drain();
    auto rows = store->read([](st::Queries& q) { return st::WithdrawQueries(q).byStatus(0, 100000); });
    // Fewer rows would mean an accepted application was lost, and more would mean a repeat was
    // stored twice.
    EXPECT_EQ(static_cast<int>(rows.size()), accepted);
    auto paidOut = expectPaidOnceEach();
    for (int i = 0; i < kPlayers; ++i) {
        std::int64_t b = balance(players[i].id);
        EXPECT_GE(b, 0);
        // Money leaves a wallet only for paid applications, so refused ones must have been
        // refunded in full. Player 7, with 6.3 yuan and payments of 5 and 1, would end with 0.3.
        EXPECT_EQ(b, funded[i] - paidOut[players[i].id]) << "player " << i;
    }
    expectBooksBalance();
    RecordProperty("applications", std::to_string(accepted));
}

TEST_F(Cluster, AProcessKilledMidRunLosesNothingItAnswered) {
    setTiers(R"({"money_level":[{"money":0.3,"count":-1},{"money":5,"count":-1}]})");
    constexpr int kPlayers = 20;
    std::vector<Player> players;
    // 30 rounds ask for 15 * 0.3 + 15 * 5 = 79.5 yuan, so 100 covers them all and no application
    // is refused for lack of money.
    for (int i = 0; i < kPlayers; ++i) players.push_back(player("dev-kill-" + std::to_string(i), 100 * kYuan));

    // Each thread does its player's work in turn on every process: an impression (callback to
    // one process, check on another) and a withdrawal of each kind (inline and by the workers).
    struct Done {
        std::vector<std::string> paidImpressions;
        std::vector<std::pair<std::int64_t, std::int64_t>> applications;  // (user, client time)
    };
    std::vector<Done> done(kPlayers);
    std::atomic<int> answered{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kPlayers; ++t)
        threads.emplace_back([&, t] {
            const Player& p = players[t];
            for (int round = 0; round < 30 && !stopping; ++round) {
                // Thread 1 in round 0 checks on process 1 and sends its callback to process 2;
                // each round moves both on by one, so every thread meets the dead process in turn.
                int at = (t + round) % kProcesses;
                std::string imp = "imp-k-" + std::to_string(t) + "-" + std::to_string(round);
                // The port is read afresh every round, so after the restart the threads find
                // process 1 on its new port.
                WireClient c(ports[at]);
                c.http().set_read_timeout(20, 0);
                // A callback the dead process never took is not waited for.
                bool delivered = network((at + 1) % kProcesses).send(impression(imp, p.id)) == 200;
                Answer a = delivered ? check(c, p, imp) : Answer{};
                // The code is tested first, because the wrapper may be read only when there is an
                // answer. An undelivered callback leaves an empty Answer, which is not recorded.
                if (a.code() == 0 && a.wrapper->contains("data") && a.data().value("isValid", false)) {
                    done[t].paidImpressions.push_back(imp);
                    ++answered;
                }
                // A different time for each round makes every application a new one, and lets the
                // final check find it by user and time.
                std::int64_t when = 1000 + round;
                Answer w = apply(c, p, round % 2 ? "5" : "0.3", when);
                // Only these two answers promise that the application is stored. A request cut off
                // by the kill may or may not have been, so it is left out.
                if (w.code() == code::kOk || w.code() == code::kPaymentRefused) {
                    done[t].applications.emplace_back(p.id, when);
                    ++answered;
                }
            }
            // Lets waitFor() end even if all threads run out of rounds before the count is
            // reached.
            ++finished;
        });
    // Process 1 is killed once a part of the work is answered, then started again under its name.
    auto waitFor = [&](int count) {
        // Process 0 is probed because it is never killed.
        WireClient probe(ports[0]);
        while (answered < count && finished < kPlayers) probe.get("/");  // paced by a round trip, not a sleep
    };
    // 200 of at most 20 * 30 * 2 = 1200 answers, so the kill falls in the middle of the work.
    waitFor(kPlayers * 10);
    processes[1]->kill9();
    // The target is worked out once, at the call: 200 more answers than now, given while process 1
    // is down.
    waitFor(answered + kPlayers * 10);
    restart(1);
    // Set only after the restart; each thread completes the round it is in and then leaves its
    // loop.
    stopping = true;
    for (auto& t : threads) t.join();
    drain();

    // One set serves all players, because an impression's id holds its thread and round and so
    // belongs to one player.
    std::set<std::string> inLedger;
    for (const Player& p : players)
        for (const auto& e : ledger(p.id)) inLedger.insert(e.reference);
    std::size_t impressions = 0, applications = 0;
    for (const Done& d : done) {
        for (const auto& imp : d.paidImpressions) {
            ++impressions;
            EXPECT_TRUE(inLedger.count(imp)) << "answered as paid, not in the ledger: " << imp;
        }
        for (auto [user, when] : d.applications) {
            ++applications;
            bool stored = store->read([&](st::Queries& q) {
                // The limit of 1000 is far above the 30 applications a player can make, so none is
                // missed through paging.
                auto all = st::WithdrawQueries(q).ofUser(user, 1000, 0);
                return std::any_of(all.begin(), all.end(), [&](const st::Withdrawal& r) { return r.clientT == when; });
            });
            EXPECT_TRUE(stored) << "answered application of user " << user << " at " << when << " is gone";
        }
    }
    // With nothing recorded, the loops above would pass without checking anything.
    EXPECT_GT(impressions, 0u);
    EXPECT_GT(applications, 0u);
    expectPaidOnceEach();
    expectBooksBalance();
}

}  // namespace
