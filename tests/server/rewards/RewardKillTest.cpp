// The server as a real shoplink-server process, killed with SIGKILL at random points while the
// ad network confirms impressions and the game checks them (both sending again what got no
// answer, as they do), and restarted: nothing the server answered as paid is lost, nothing is
// paid twice, a check asked again answers what it answered before, and the balance is its
// ledger.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "RewardFixture.h"

namespace rwtest {
namespace {

using namespace std::chrono_literals;

// The server program on its data directory; its port is read from the line it prints.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;

    void start(const std::filesystem::path& data, const std::filesystem::path& settings) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        std::string program = SHOPLINK_SERVER_PROGRAM;
        std::vector<std::string> args{program, "--data-dir", data.string(), "--settings", settings.string(),
                                      "--port", "0"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errPath = (data / "server-stderr.txt").string();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) ::dup2(err, 2);
            ::close(out[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        ASSERT_NE(colon, std::string::npos) << "the server did not start: " << line;
        port = std::stoi(line.substr(colon + 1));
    }
    void kill9() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
};

// The answer's money in wallet units, whether the server wrote it as a number or as text.
std::optional<std::int64_t> unitsOf(const Json& money) {
    auto d = Decimal::parse(money.is_string() ? money.get<std::string>() : money.dump());
    return d ? std::optional<std::int64_t>(d->units()) : std::nullopt;
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(RewardKill, AServerKilledAtRandomPointsLosesNoPaidImpressionAndPaysNoneTwice) {
    TempDir dir;
    const std::string key = freshKey();
    const auto settings = dir.path / "settings.json";
    {
        Json s = {{"servers", {{"test", {{"app_id", kTestApp}, {"app_key", kTestKey}, {"iv", kIv}}}}},
                  {"limits", {{"workers", 4}}},
                  {"rewards", {{"callback_keys", {{kKeyId, key}}}, {"check_wait_ms", 100}, {"check_poll_ms", 5}}}};
        std::ofstream(settings) << s.dump();
    }

    std::mutex mu;
    std::condition_variable up;
    int generation = 0;  // bumped by every restart, under mu
    int port = 0;
    ServerProcess server;
    server.start(dir.path, settings);
    ASSERT_GT(server.port, 0);
    port = server.port;

    WireClient::Session session;
    {
        WireClient first(port);
        session = first.login("dev-kill-rewards");
    }

    // The network and the game, on their own thread: each impression is confirmed until the
    // server answers 200, then checked until it answers; a lost answer waits for the restart.
    constexpr int kImpressions = 80;
    std::map<std::string, std::int64_t> answeredPaid;  // impression -> units the server answered
    std::vector<std::string> problems;
    std::atomic<bool> done{false};
    auto waitForRestart = [&](int seen) {
        std::unique_lock lock(mu);
        up.wait_for(lock, 20s, [&] { return generation != seen; });
        return port;
    };
    std::thread traffic([&] {
        std::mt19937 rnd(99);
        for (int i = 0; i < kImpressions; ++i) {
            const std::string id = "imp-kill-" + std::to_string(i);
            cb::Callback c;
            c.impId = id;
            c.userId = session.id;
            c.placement = "rv_redbag";
            c.revenue = *Decimal::parse("0.4");
            c.time = nowSeconds();  // a resend is the same signed confirmation
            for (int attempt = 0; attempt < 50; ++attempt) {
                int gen, p;
                {
                    std::lock_guard lock(mu);
                    gen = generation;
                    p = port;
                }
                const int status = server::standins::AdNetworkSender(p, kKeyId, key).send(c);
                if (status == 200 && rnd() % 4 != 0) break;  // now and then the network sends it twice
                if (status == 200) continue;
                if (status != 0) {
                    std::lock_guard lock(mu);
                    problems.push_back(id + ": callback answered " + std::to_string(status));
                    break;
                }
                waitForRestart(gen);
            }
            const int checks = 1 + static_cast<int>(rnd() % 2);  // a check the game repeats
            for (int k = 0; k < checks; ++k) {
                for (int attempt = 0; attempt < 50; ++attempt) {
                    int gen, p;
                    {
                        std::lock_guard lock(mu);
                        gen = generation;
                        p = port;
                    }
                    WireClient client(p);
                    Answer a = check(client, session, id);
                    if (a.status == 0) {
                        waitForRestart(gen);
                        continue;
                    }
                    std::lock_guard lock(mu);
                    if (a.code() != 0) {
                        problems.push_back(id + ": check refused " + a.msg());
                        break;
                    }
                    const bool valid = a.data().value("isValid", false);
                    const auto money = unitsOf(a.data().at("money"));
                    if (!valid || !money) {
                        problems.push_back(id + ": confirmed but not paid");
                        break;
                    }
                    auto [it, fresh] = answeredPaid.emplace(id, *money);
                    if (!fresh && it->second != *money) problems.push_back(id + ": a second answer differs");
                    break;
                }
            }
        }
        done = true;
    });

    // Kills at random moments of the stream (a random number of milliseconds apart, so some land
    // inside a request and some between two), each followed by a restart on the same data.
    std::mt19937 rnd(4711);
    int kills = 0;
    while (!done && kills < 25) {
        std::unique_lock lock(mu);
        up.wait_for(lock, std::chrono::milliseconds(5 + rnd() % 60), [&] { return done.load(); });
        if (done) break;
        server.kill9();
        ++kills;
        server.start(dir.path, settings);
        port = server.port;
        ++generation;
        up.notify_all();
    }
    traffic.join();
    for (const auto& p : problems) ADD_FAILURE() << p;

    // Asked once more after it all: the same answers, nothing more paid.
    {
        WireClient client(server.port);
        for (const auto& [id, units] : answeredPaid) {
            Answer a = check(client, session, id);
            ASSERT_EQ(a.code(), 0) << id;
            EXPECT_TRUE(a.data().value("isValid", false)) << id;
            EXPECT_EQ(unitsOf(a.data().at("money")), units) << id;
        }
    }
    server.kill9();

    EXPECT_EQ(answeredPaid.size(), static_cast<std::size_t>(kImpressions)) << "every impression was answered as paid";
    ServiceRig books(dir.path);
    auto ledger = books.services->wallet.recent(session.id, 10000).value;
    std::map<std::string, int> times;
    std::int64_t sum = 0;
    for (const auto& e : ledger) {
        sum += e.amount;
        if (e.reason != svc::rewardreason::kImpression) continue;
        ++times[e.reference];
        auto it = answeredPaid.find(e.reference);
        ASSERT_NE(it, answeredPaid.end()) << "paid but never answered: " << e.reference;
        EXPECT_EQ(e.amount, it->second) << e.reference;
    }
    for (const auto& [id, units] : answeredPaid) EXPECT_EQ(times[id], 1) << id << " in the ledger";
    EXPECT_EQ(books.services->wallet.state(session.id).value.balance, sum) << "the balance is its ledger";
    RecordProperty("kills", std::to_string(kills));
    EXPECT_GT(kills, 3);
}

}  // namespace
}  // namespace rwtest
