// A withdrawal application (envelope, session, tier, balance and day checks, one ledger
// transaction that debits and records it) against a user-data read, both over keep-alive HTTP
// to the real server on loopback with a SQLite file. The Google Benchmark pair (same number of
// client threads) prints the ratio of medians (requests/s ratio = 1 / time ratio); the wrk runs
// (64 connections, one route at a time, same process) print requests/s of both and their ratio.
//
// Players apply as they do in the game: a few times a day each, under the day's limit. The
// server's day turns every millisecond (a manual clock moved by a thread of the bench), so 64
// players keep applying without reaching it.
//
//   bench_WithdrawBench [--no-wrk]   after the pair, wrk runs of each route (wrk on PATH)
// Settings from the environment: WITHDRAW_BENCH_APPLICATIONS, fresh applications per wrk thread
// (25000); BENCH_WORKERS, the server's workers; BENCH_DB_DIR, where the database file lives.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "RatioBench.h"
#include "WrkDrive.h"
#include "protocol/AccountRecords.h"
#include "protocol/Envelope.h"
#include "protocol/Fields.h"
#include "protocol/Wire.h"
#include "protocol/WithdrawRecords.h"
#include "server/http/GameServer.h"
#include "server/http/WithdrawRoutes.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
#include "server/service/Withdrawals.h"
#include "server/standins/PaymentStandIn.h"
#include "server/store/SqliteDb.h"

namespace {

namespace svc = server::service;
namespace wire = protocol::wire;

constexpr std::int64_t kApp = 101;
constexpr const char* kKey = "bench-key-16byte";
constexpr const char* kIv = "1234567890123456";
constexpr int kThreads = 4;

// The server's own default unless BENCH_WORKERS says otherwise; database connections as the
// server program opens them (workers + 2).
int workers() {
    const char* w = std::getenv("BENCH_WORKERS");
    return w && std::atoi(w) > 0 ? std::atoi(w) : server::http::Limits{}.workers;
}

struct Rig {
    std::filesystem::path dir;
    svc::ManualClock clock{1'800'000'000};
    std::atomic<bool> stopping{false};
    std::thread days;
    std::unique_ptr<server::store::Store> store;
    std::unique_ptr<svc::Services> services;
    server::standins::PaymentStandIn payments;
    std::unique_ptr<svc::Withdrawals> withdrawals;
    std::unique_ptr<server::http::GameServer> server;
    int port = 0;
    struct User {
        int id;
        std::string token;
        std::string openid;
    };
    std::vector<User> users;

    Rig() {
        // Memory by default (the server's CPU per request); BENCH_DB_DIR puts the file on a disk,
        // where each commit waits for its sync.
        const char* where = std::getenv("BENCH_DB_DIR");
        std::string base = where ? std::string(where) + "/wdbenchXXXXXX"
                                 : std::filesystem::exists("/dev/shm") ? "/dev/shm/wdbenchXXXXXX" : "/tmp/wdbenchXXXXXX";
        dir = ::mkdtemp(base.data());
        auto db = std::make_unique<server::store::SqliteDb>(
            server::store::SqliteOptions{(dir / "server.db").string(), 5000, workers() + 2});
        server::store::migrate(*db, clock.now());
        store = std::make_unique<server::store::Store>(std::move(db));
        svc::ServiceOptions serviceOptions;
        serviceOptions.sessionTtlSeconds = std::int64_t{1} << 50;  // the days fly by
        services = std::make_unique<svc::Services>(*store, clock, serviceOptions);
        (void)services->config.seed(svc::shippedSeeds());
        (void)services->config.set("shoplink_wd_1", R"({"money_level":[{"money":0.3,"count":-1}]})");
        svc::WithdrawalOptions wd;
        wd.maxPerDay = 5;
        wd.payInlineUpTo = -1;  // the application alone: no transfer inside the request
        withdrawals = std::make_unique<svc::Withdrawals>(*store, clock, services->options(), wd, payments);
        server::http::HttpConfig config;
        config.apps = {{"test", kApp, kKey, kIv, {}}};
        config.limits.workers = workers();
        config.extraRoutes.push_back([this](httplib::Server& s, const server::http::Api& api) {
            server::http::installWithdrawRoutes(s, api, *withdrawals);
        });
        server = std::make_unique<server::http::GameServer>(*services, config, nullptr);
        port = server->start();
        for (int i = 0; i < 64; ++i) {
            auto login = services->accounts.login(kApp, {"bench-" + std::to_string(i), "100", "cn", ""});
            auto bound = services->accounts.bind({kApp, login.value.sessionToken, login.value.user.id},
                                                 {"t", "o-bench-" + std::to_string(i), "", "", ""});
            (void)services->wallet.apply(login.value.user.id, 1'000'000'000 * 100'000'000LL / 1000, "bench", "seed");
            (void)services->data.save({kApp, bound.value.sessionToken, login.value.user.id},
                                      std::vector<svc::EntryView>{{"user_info", std::string(600, 'x')}});
            users.push_back({static_cast<int>(login.value.user.id), bound.value.sessionToken,
                             "o-bench-" + std::to_string(i)});
        }
        days = std::thread([this] {
            while (!stopping) {
                clock.advance(86400);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Rig() {
        stopping = true;
        days.join();
        server->stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

httplib::Headers headersFor(const std::string& token) {
    return {{std::string(wire::kHeaderLang), std::string(wire::kLangValue)},
            {std::string(wire::kHeaderIv), kIv},
            {std::string(wire::kHeaderAppId), std::to_string(kApp)},
            {std::string(wire::kHeaderSessionToken), token}};
}

const protocol::Envelope& envelope() {
    static protocol::Envelope e = *protocol::Envelope::make(kKey, kIv);
    return e;
}

std::atomic<std::int64_t> nextT{1};

void BM_WithdrawApply(benchmark::State& state) {
    Rig& r = rig();
    httplib::Client client("127.0.0.1", r.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    protocol::CacheRequest req;
    req.app_id = static_cast<int>(kApp);
    req.wd_type = 1;
    req.withdraw_value = *Decimal::parse("0.3");
    for (auto _ : state) {
        req.t = nextT++;
        const auto& user = r.users[static_cast<std::size_t>(req.t) % r.users.size()];
        req.user_id = user.id;
        req.openid = user.openid;
        auto headers = headersFor(user.token);
        auto body = *envelope().seal(protocol::toText(req));
        auto res = client.Post("/" + std::string(wire::kWithdrawApply), headers, body, "application/json");
        if (!res || res->status != 200) state.SkipWithError("withdraw request failed");
        auto plain = envelope().open(res->body);
        if (!plain || plain->find("\"code\":0") == std::string::npos) state.SkipWithError("withdraw refused");
    }
}

void BM_GetUserData(benchmark::State& state) {
    Rig& r = rig();
    const auto& user = r.users[static_cast<std::size_t>(state.thread_index())];
    httplib::Client client("127.0.0.1", r.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    auto headers = headersFor(user.token);
    protocol::UserDataGetRequest req;
    req.user_id = user.id;
    req.app_id = static_cast<int>(kApp);
    req.key = {"user_info"};
    for (auto _ : state) {
        auto body = *envelope().seal(protocol::toText(req));
        auto res = client.Post("/" + std::string(wire::kGetUserData), headers, body, "application/json");
        if (!res || res->status != 200) state.SkipWithError("user data request failed");
        auto plain = envelope().open(res->body);
        if (!plain || plain->find("\"code\":0") == std::string::npos) state.SkipWithError("user data refused");
    }
}

BENCHMARK(BM_WithdrawApply)->Threads(kThreads)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GetUserData)->Threads(kThreads)->UseRealTime()->MinTime(0.5);

server::store::WriteStats groups(server::store::Store& store) {
    auto* sqlite = dynamic_cast<server::store::SqliteDb*>(&store.db());
    return sqlite ? sqlite->writeStats() : server::store::WriteStats{};
}

// wrk runs, 64 connections, one route at a time against the same server: applications (each
// with a fresh t, so each is a new one) and user-data reads. An application refused by a rule
// is also answered 200, so the count of recorded applications is printed beside the rate.
void wrkRuns(int perThread) {
    Rig& r = rig();
    benchsupport::WrkOptions o{"", kIv, std::to_string(kApp), 64, 4};
    std::vector<std::vector<benchsupport::WrkRequest>> applies(4), reads(4);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const auto& user = r.users[static_cast<std::size_t>(i * 4 + t) % r.users.size()];
            protocol::CacheRequest req;
            req.user_id = user.id;
            req.app_id = static_cast<int>(kApp);
            req.wd_type = 1;
            req.withdraw_value = *Decimal::parse("0.3");
            req.openid = user.openid;
            req.t = 1'000'000'000 + std::int64_t{t} * perThread + i;
            applies[static_cast<std::size_t>(t)].push_back({user.token, *envelope().seal(protocol::toText(req))});
        }
        for (std::size_t i = 0; i < r.users.size(); ++i) {
            const auto& user = r.users[(i * 4 + static_cast<std::size_t>(t)) % r.users.size()];
            protocol::UserDataGetRequest req;
            req.user_id = user.id;
            req.app_id = static_cast<int>(kApp);
            req.key = {"user_info"};
            reads[static_cast<std::size_t>(t)].push_back({user.token, *envelope().seal(protocol::toText(req))});
        }
    }
    auto recorded = [&] {
        return r.store->read([](server::store::Queries& q) {
            std::int64_t n = 0;
            q.tx().exec("SELECT COUNT(*) FROM withdrawals", {}, [&](const server::store::Row& row) { n = row.i64(0); });
            return n;
        });
    };
    o.path = "/en/get/userdata";
    auto data = benchsupport::runWrk(r.dir, r.port, o, reads);
    const std::int64_t before = recorded();
    const auto groupsBefore = groups(*r.store);
    o.path = "/en/set/userwithdraw";
    auto apply = benchsupport::runWrk(r.dir, r.port, o, applies);
    const std::int64_t applied = recorded() - before;
    const auto groupsAfter = groups(*r.store);
    if (!apply.ran || !data.ran || data.perSecond <= 0) {
        std::printf("wrk did not run (is it on PATH?)\n");
        return;
    }
    benchsupport::printWrk("en/get/userdata", data);
    benchsupport::printWrk("en/set/userwithdraw", apply);
    if (apply.answered > 4L * perThread) std::printf("warning: wrk ran past the fresh applications\n");
    std::printf("applications recorded: %lld of %ld answered\n", static_cast<long long>(applied), apply.answered);
    if (groupsAfter.commits > groupsBefore.commits)
        std::printf("write transactions per commit: %.2f\n",
                    static_cast<double>(groupsAfter.writes - groupsBefore.writes) /
                        static_cast<double>(groupsAfter.commits - groupsBefore.commits));
    std::printf("wrk 64 connections: en/set/userwithdraw %.0f req/s, en/get/userdata %.0f req/s, ratio %.3f\n",
                apply.perSecond, data.perSecond, apply.perSecond / data.perSecond);
}

}  // namespace

int main(int argc, char** argv) {
    bool wrk = true;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-wrk") wrk = false;
        else rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    if (!benchsupport::initInterleaved(count, rest.data())) return 1;
    benchsupport::RatioReporter reporter("BM_WithdrawApply", "BM_GetUserData", "userwithdraw", "userdata");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (wrk) {
        const char* n = std::getenv("WITHDRAW_BENCH_APPLICATIONS");
        wrkRuns(n ? std::atoi(n) : 25000);
    }
    return 0;
}
