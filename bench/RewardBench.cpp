// An impression check whose network callback is already stored (envelope, session, one ledger
// transaction that pays it and counts the day's video) against a user-data read, over
// keep-alive HTTP to the real server on loopback with a SQLite file. Every check is of a new
// impression. The Google Benchmark pair prints the ratio of medians; the wrk runs (64
// connections, one route at a time, same process) print requests/s of both and their ratio.
//
//   bench_RewardBench [--no-wrk]
// Settings from the environment: REWARD_BENCH_IMPRESSIONS, fresh impressions per wrk thread
// (25000); BENCH_WORKERS, the server's workers; BENCH_DB_DIR, where the database file lives.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <httplib.h>

#include "RatioBench.h"
#include "WrkDrive.h"
#include "protocol/AccountRecords.h"
#include "protocol/AdCallback.h"
#include "protocol/Envelope.h"
#include "protocol/Fields.h"
#include "protocol/RewardRecords.h"
#include "protocol/Wire.h"
#include "server/http/GameServer.h"
#include "server/http/RewardRoutes.h"
#include "server/service/Rewards.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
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
    std::unique_ptr<server::store::Store> store;
    std::unique_ptr<svc::Services> services;
    std::unique_ptr<svc::Rewards> rewards;
    std::unique_ptr<server::http::GameServer> server;
    int port = 0;
    std::string networkKey;
    struct User {
        int id;
        std::string token;
    };
    std::vector<User> users;
    std::atomic<std::int64_t> next{0};

    Rig() {
        // Memory by default (the server's CPU per request); BENCH_DB_DIR puts the file on a disk,
        // where each commit waits for its sync.
        const char* where = std::getenv("BENCH_DB_DIR");
        std::string base = where ? std::string(where) + "/rwbenchXXXXXX"
                                 : std::filesystem::exists("/dev/shm") ? "/dev/shm/rwbenchXXXXXX" : "/tmp/rwbenchXXXXXX";
        dir = ::mkdtemp(base.data());
        networkKey = "bench-network-" + std::to_string(::getpid()) + "-key";
        auto db = std::make_unique<server::store::SqliteDb>(
            server::store::SqliteOptions{(dir / "server.db").string(), 5000, workers() + 2});
        server::store::migrate(*db, clock.now());
        store = std::make_unique<server::store::Store>(std::move(db));
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{});
        (void)services->config.seed(svc::shippedSeeds());
        auto config = nlohmann::json::parse(services->config.get("config").value);
        config["rv_amount_limit"] = 2'000'000'000;  // the bench's players never reach it
        (void)services->config.set("config", config.dump());
        svc::RewardOptions o;
        o.callbackKeys["net-1"] = networkKey;
        o.checkWaitMs = 0;
        rewards = std::make_unique<svc::Rewards>(*store, clock, services->options(), o);
        server::http::HttpConfig http;
        http.apps = {{"test", kApp, kKey, kIv, {}}};
        http.limits.workers = workers();
        http.extraRoutes.push_back([this](httplib::Server& s, const server::http::Api& api) {
            server::http::installRewardRoutes(s, api, *rewards);
        });
        server = std::make_unique<server::http::GameServer>(*services, http, nullptr);
        port = server->start();
        for (int i = 0; i < 64; ++i) {
            auto login = services->accounts.login(kApp, {"bench-" + std::to_string(i), "100", "cn", ""});
            (void)services->data.save({kApp, login.value.sessionToken, login.value.user.id},
                                      std::vector<svc::EntryView>{{"user_info", std::string(600, 'x')}});
            users.push_back({static_cast<int>(login.value.user.id), login.value.sessionToken});
        }
    }
    ~Rig() {
        server->stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A new impression of a user, its callback stored as the network would have sent it.
    std::string impression(const User& u) {
        std::string id = "imp-" + std::to_string(next++);
        protocol::adcallback::Callback c{id, u.id, "rv_redbag", *Decimal::parse("0.6"), clock.now(), false};
        svc::CallbackMembers members;
        for (auto& [k, v] : protocol::adcallback::membersOf(c, "net-1")) members.emplace(k, v);
        members.emplace("sig", protocol::adcallback::sign(networkKey, protocol::adcallback::canonicalQuery(
                                                                          protocol::adcallback::membersOf(c, "net-1"))));
        if (!rewards->acceptCallback(members).ok()) std::abort();
        return id;
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

const protocol::Envelope& envelope() {
    static protocol::Envelope e = *protocol::Envelope::make(kKey, kIv);
    return e;
}

httplib::Headers headersFor(const std::string& token) {
    return {{std::string(wire::kHeaderLang), std::string(wire::kLangValue)},
            {std::string(wire::kHeaderIv), kIv},
            {std::string(wire::kHeaderAppId), std::to_string(kApp)},
            {std::string(wire::kHeaderSessionToken), token}};
}

std::string checkBody(const Rig::User& u, const std::string& id) {
    protocol::CheckAdRequest req;
    req.user_id = u.id;
    req.app_id = static_cast<int>(kApp);
    req.uniq_id = id;
    req.rv_value = *Decimal::parse("0.6");
    req.is_money = 1;
    req.t = 1'800'000'000;
    return *envelope().seal(protocol::toText(req));
}

std::string userDataBody(const Rig::User& u) {
    protocol::UserDataGetRequest req;
    req.user_id = u.id;
    req.app_id = static_cast<int>(kApp);
    req.key = {"user_info"};
    return *envelope().seal(protocol::toText(req));
}

void BM_CheckAd(benchmark::State& state) {
    Rig& r = rig();
    const auto& user = r.users[static_cast<std::size_t>(state.thread_index())];
    httplib::Client client("127.0.0.1", r.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    auto headers = headersFor(user.token);
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = checkBody(user, r.impression(user));
        state.ResumeTiming();
        auto res = client.Post("/" + std::string(wire::kCheckAd), headers, body, "application/json");
        if (!res || res->status != 200) state.SkipWithError("check request failed");
        auto plain = envelope().open(res->body);
        if (!plain || plain->find("\"isValid\":true") == std::string::npos) state.SkipWithError("check not paid");
    }
}

void BM_GetUserData(benchmark::State& state) {
    Rig& r = rig();
    const auto& user = r.users[static_cast<std::size_t>(state.thread_index())];
    httplib::Client client("127.0.0.1", r.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    auto headers = headersFor(user.token);
    for (auto _ : state) {
        auto body = userDataBody(user);
        auto res = client.Post("/" + std::string(wire::kGetUserData), headers, body, "application/json");
        if (!res || res->status != 200) state.SkipWithError("user data request failed");
        auto plain = envelope().open(res->body);
        if (!plain || plain->find("\"code\":0") == std::string::npos) state.SkipWithError("user data refused");
    }
}

BENCHMARK(BM_CheckAd)->Threads(kThreads)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_GetUserData)->Threads(kThreads)->UseRealTime()->MinTime(0.3);

server::store::WriteStats groups(server::store::Store& store) {
    auto* sqlite = dynamic_cast<server::store::SqliteDb*>(&store.db());
    return sqlite ? sqlite->writeStats() : server::store::WriteStats{};
}

// wrk runs, 64 connections, one route at a time against the same server: checks (each body a
// new impression whose callback is stored) and user-data reads. A check that pays nothing is
// also answered 200, so the count of paid impressions is printed beside the rate.
void wrkRuns(int perThread) {
    Rig& r = rig();
    benchsupport::WrkOptions o{"", kIv, std::to_string(kApp), 64, 4};
    std::vector<std::vector<benchsupport::WrkRequest>> checks(4), reads(4);
    for (std::size_t t = 0; t < 4; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const auto& user = r.users[(static_cast<std::size_t>(i) * 4 + t) % r.users.size()];
            checks[t].push_back({user.token, checkBody(user, r.impression(user))});
        }
        for (std::size_t i = 0; i < r.users.size(); ++i) {
            const auto& user = r.users[(i * 4 + t) % r.users.size()];
            reads[t].push_back({user.token, userDataBody(user)});
        }
    }
    auto paidCount = [&] {
        return r.store->read([](server::store::Queries& q) {
            std::int64_t n = 0;
            q.tx().exec("SELECT COUNT(*) FROM ad_callbacks WHERE paid_at IS NOT NULL", {},
                        [&](const server::store::Row& row) { n = row.i64(0); });
            return n;
        });
    };
    o.path = "/en/get/userdata";
    auto data = benchsupport::runWrk(r.dir, r.port, o, reads);
    const std::int64_t before = paidCount();
    const auto groupsBefore = groups(*r.store);
    o.path = "/en/check/imp_callback";
    auto check = benchsupport::runWrk(r.dir, r.port, o, checks);
    const std::int64_t paid = paidCount() - before;
    const auto groupsAfter = groups(*r.store);
    if (!check.ran || !data.ran || data.perSecond <= 0) {
        std::printf("wrk did not run (is it on PATH?)\n");
        return;
    }
    benchsupport::printWrk("en/get/userdata", data);
    benchsupport::printWrk("en/check/imp_callback", check);
    // A check body used twice is answered as a repeat: the run must not wrap around.
    if (check.answered > 4L * perThread) std::printf("warning: wrk ran past the fresh impressions\n");
    std::printf("impressions paid: %lld of %ld answered\n", static_cast<long long>(paid), check.answered);
    if (groupsAfter.commits > groupsBefore.commits)
        std::printf("write transactions per commit: %.2f\n",
                    static_cast<double>(groupsAfter.writes - groupsBefore.writes) /
                        static_cast<double>(groupsAfter.commits - groupsBefore.commits));
    std::printf("wrk 64 connections: en/check/imp_callback %.0f req/s (new impression each), "
                "en/get/userdata %.0f req/s, ratio %.3f\n",
                check.perSecond, data.perSecond, check.perSecond / data.perSecond);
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
    benchsupport::RatioReporter reporter("BM_CheckAd", "BM_GetUserData", "imp_callback", "userdata");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (wrk) {
        const char* n = std::getenv("REWARD_BENCH_IMPRESSIONS");
        wrkRuns(n ? std::atoi(n) : 25000);
    }
    return 0;
}
