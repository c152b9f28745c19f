// A server process killed with SIGKILL in the middle of a load: after a restart on the same
// file every acknowledged write is there and every balance is the sum of its ledger. The load
// comes from two processes at once, as in production: the server (user data, resets that
// debit the wallet) and an operator's process crediting the same database.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <thread>

#include "server/cli/Cli.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

struct Child {
    pid_t pid = -1;
    int port = 0;
    int out = -1;
};

// The real program (the same entry point as shoplink-server's main) in a child process.
Child startServer(const std::filesystem::path& data, const std::filesystem::path& settings) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    std::cout.flush();
    std::cerr.flush();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        int err = ::open((data / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) ::dup2(err, 2);
        std::vector<std::string> args{"--port", "0", "--data-dir", data.string(), "--settings", settings.string(),
                                      "--log", (data / "requests.log").string()};
        int rc = server::cli::run(args, std::cin, std::cout, std::cerr);
        std::cout.flush();
        ::_exit(rc);
    }
    ::close(pipeFds[1]);
    std::string line;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    Child child{pid, 0, pipeFds[0]};
    auto colon = line.rfind(':');
    if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos)
        throw std::runtime_error("the server did not start: \"" + line + "\"");
    child.port = std::stoi(line.substr(colon + 1));
    return child;
}

int stopServer(Child& child, int sig) {
    ::kill(child.pid, sig);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    child.pid = -1;
    return status;
}

TEST(Crash, AKilledServerLosesNothingItAcknowledgedAndEveryBalanceIsItsLedger) {
    TempDir dir;
    auto data = dir.path / "data";
    auto settings = dir.path / "settings.json";
    {
        std::ofstream f(settings);
        f << R"({"servers": {"test": {"app_id": 101, "app_key": ")" << kTestKey << R"(", "iv": ")" << kIv
          << R"("}}, "limits": {"workers": 4}})";
    }
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Child child = startServer(data, settings);

    constexpr int kPlayers = 4;
    std::vector<WireClient::Session> sessions;
    {
        WireClient setup(child.port);
        for (int p = 0; p < kPlayers; ++p) sessions.push_back(setup.login("crash-device-" + std::to_string(p)));
    }

    std::mutex mutex;
    std::condition_variable progress;
    std::atomic<int> httpAcks{0}, creditAcks{0};
    std::atomic<bool> stopCredits{false}, serverDead{false};
    std::vector<int> lastCounter(kPlayers, -1);
    std::vector<std::vector<std::pair<std::int64_t, std::string>>> credited(3);

    // Every change the waits below look at is made under the mutex, so no wake-up is lost.
    auto bump = [&](std::atomic<int>& counter) {
        {
            std::lock_guard lock(mutex);
            ++counter;
        }
        progress.notify_all();
    };
    auto raise = [&](std::atomic<bool>& flag) {
        {
            std::lock_guard lock(mutex);
            flag = true;
        }
        progress.notify_all();
    };

    auto rig = std::make_unique<ServiceRig>(data);  // the operator's process, on the same file
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stopCredits; ++i) {
                {
                    // Paced by the server's load: SQLite hands its write lock to no one in
                    // particular, and a free-running writer here would starve the server.
                    std::unique_lock lock(mutex);
                    progress.wait(lock, [&] { return stopCredits || serverDead || creditAcks < httpAcks + 20; });
                }
                std::int64_t user = sessions[(t + i) % kPlayers].id;
                std::string ref = "t" + std::to_string(t) + "-" + std::to_string(i);
                auto out = rig->services->wallet.apply(user, kYuan, "crash_credit", ref);
                if (!out.ok()) continue;  // busy while the dead server's lock is cleared: not acknowledged
                credited[t].emplace_back(user, ref);
                bump(creditAcks);
            }
        });
    }
    for (int p = 0; p < kPlayers; ++p) {
        threads.emplace_back([&, p] {
            WireClient client(child.port);
            const auto& s = sessions[p];
            for (int i = 0;; ++i) {
                protocol::UserDataSaveRequest save;
                save.user_id = s.id;
                save.app_id = static_cast<int>(kTestApp);
                auto& entry = save.data.emplace_back();
                entry.data_k = "counter";
                entry.data_v = std::to_string(i);
                Answer a = client.post(path(wire::kSaveUserData), save, s.token);
                if (a.status == 0) return;  // the server is gone
                ASSERT_EQ(a.code(), 0) << a.msg();
                {
                    std::lock_guard lock(mutex);
                    lastCounter[p] = i;
                }
                if (i % 5 == 4) {
                    protocol::ResetUser reset;
                    reset.user_id = s.id;
                    reset.app_id = static_cast<int>(kTestApp);
                    reset.fields = {"money"};
                    Answer r = client.post(path(wire::kResetUser), reset, s.token);
                    if (r.status == 0) return;
                    ASSERT_EQ(r.code(), 0) << r.msg();
                    EXPECT_EQ(r.data().at("money").get<double>(), 0.0);
                }
                bump(httpAcks);
            }
        });
    }

    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [&] { return httpAcks >= 300 && creditAcks >= 200; });
    }
    stopServer(child, SIGKILL);
    raise(serverDead);
    {
        // The operator's process goes on writing after the crash.
        std::unique_lock lock(mutex);
        int seen = creditAcks;
        progress.wait(lock, [&] { return creditAcks >= seen + 50; });
    }
    raise(stopCredits);
    for (auto& th : threads) th.join();
    rig.reset();  // no open database across the next fork

    child = startServer(data, settings);
    WireClient client(child.port);
    for (int p = 0; p < kPlayers; ++p) {
        auto s = client.login("crash-device-" + std::to_string(p));
        ASSERT_EQ(s.id, sessions[p].id);
        protocol::UserDataGetRequest get;
        get.user_id = s.id;
        get.app_id = static_cast<int>(kTestApp);
        get.key = {"counter"};
        Answer a = client.post(path(wire::kGetUserData), get, s.token);
        ASSERT_EQ(a.code(), 0) << a.msg();
        int stored = std::stoi(a.data().at("data").at(0).at("data_v").get<std::string>());
        EXPECT_GE(stored, lastCounter[p]) << "an acknowledged write was lost";
    }

    rig = std::make_unique<ServiceRig>(data);
    auto mismatches = rig->services->wallet.audit();
    ASSERT_TRUE(mismatches.ok());
    EXPECT_TRUE(mismatches.value.empty()) << "a balance is not the sum of its ledger";
    int found = 0, total = 0;
    rig->store->read([&](st::Queries& q) {
        for (const auto& list : credited)
            for (const auto& [user, ref] : list) {
                ++total;
                found += q.ledgerEntry(user, "crash_credit", ref) ? 1 : 0;
            }
    });
    EXPECT_EQ(found, total) << "an acknowledged credit was lost";
    std::int64_t resets = rig->store->read([&](st::Queries& q) {
        std::int64_t n = 0;
        for (const auto& s : sessions)
            for (const auto& e : q.lastLedger(s.id, 100000)) n += e.reason == "reset";
        return n;
    });
    EXPECT_GT(resets, 0) << "the load never debited";
    rig.reset();

    int status = stopServer(child, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the restarted server did not stop cleanly";
}

}  // namespace
