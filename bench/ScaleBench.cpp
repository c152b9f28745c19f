// Scale-out: requests per second of en/get/userdata and en/check/imp_callback (a check of a new
// impression whose callback is stored) with 1 and with 3 shoplink-server processes on one
// PostgreSQL database, and with 1 process on SQLite, under the same wrk load (64 connections in
// all, spread evenly over the processes; 4 s a run). Each run is one Google Benchmark iteration
// with the rate as its counter; the closing lines print the ratios and the cores.
//
//   bench_ScaleBench                      # starts a durable PostgreSQL of its own
//   BENCH_PG_URL=postgresql://... bench_ScaleBench
//
// The server processes are the real program (BENCH_WORKERS workers each, default the
// program's); wrk must be on PATH.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "WrkDrive.h"
#include "protocol/Envelope.h"
#include "protocol/Fields.h"
#include "protocol/RewardRecords.h"
#include "protocol/AccountRecords.h"
#include "server/http/Transport.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
#include "server/store/OpenDb.h"
#include "server/store/RewardQueries.h"
#include "server/store/Store.h"

namespace {

namespace fs = std::filesystem;
namespace svc = server::service;
namespace st = server::store;

constexpr std::int64_t kApp = 101;
constexpr const char* kIv = "1234567890123456";
constexpr int kConnections = 64;
constexpr int kSeconds = 4;
constexpr int kUsers = 64;

std::string appKey() {
    static const std::string key = [] {
        std::string k = "scale" + std::to_string(::getpid()) + "xxxxxxxxxxxxxxxxxxxxxxxxxxx";
        return k.substr(0, 32);
    }();
    return key;
}

int workers() {
    const char* w = std::getenv("BENCH_WORKERS");
    return w && std::atoi(w) > 0 ? std::atoi(w) : server::http::Limits{}.workers;
}

fs::path workDir() {
    static const fs::path dir = [] {
        std::string base = fs::exists("/dev/shm") ? "/dev/shm/scalebenchXXXXXX" : "/tmp/scalebenchXXXXXX";
        return fs::path(::mkdtemp(base.data()));
    }();
    return dir;
}

// Where the bench's own cluster lives: beside the SQLite file (memory when there is /dev/shm),
// so both backends' commits pay for the same storage.
std::string clusterDir() {
    static const std::string dir = fs::exists("/dev/shm") ? "/dev/shm/shoplink-scalebench-pg-" + std::to_string(::getpid())
                                                          : std::string(SHOPLINK_BENCH_PG_DIR);
    return dir;
}

// The PostgreSQL the runs share: BENCH_PG_URL, or a durable cluster of the test script's.
std::string pgUrl() {
    static const std::string url = [] {
        if (const char* u = std::getenv("BENCH_PG_URL")) return std::string(u);
        std::string cmd = "SHOPLINK_PG_DURABLE=1 " SHOPLINK_PG_CLUSTER " start " + clusterDir() + " 2>&1";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) out = line;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out.rfind("postgresql://", 0) == 0 ? out : std::string();
    }();
    return url;
}

class Process {
public:
    explicit Process(std::vector<std::string> args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0 && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos) port_ = std::stoi(line.substr(colon + 1));
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// One configuration: a fresh database, its players and stored callbacks, and its processes.
struct Setup {
    std::string name;
    std::unique_ptr<st::Store> store;
    svc::SystemClock clock;
    std::unique_ptr<svc::Services> services;
    std::vector<std::unique_ptr<Process>> processes;
    struct User {
        int id;
        std::string token;
    };
    std::vector<User> users;
    std::int64_t nextImpression = 0;

    Setup(std::string label, bool postgres, int count) : name(std::move(label)) {
        fs::path dir = workDir() / name;
        fs::create_directories(dir);
        std::string url;
        st::OpenOptions o;
        o.sqlitePath = (dir / "server.db").string();
        o.connections = 8;
        if (postgres) {
            std::string schema = "bench_" + name + "_" + std::to_string(::getpid());
            for (char& ch : schema)
                if (ch == '-') ch = '_';
            o.url = pgUrl();
            o.schema = schema;
            url = o.url + (o.url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
        }
        store = std::make_unique<st::Store>(st::openDb(o, clock.now()));
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{});
        (void)services->config.seed(svc::shippedSeeds());
        auto config = nlohmann::json::parse(services->config.get("config").value);
        config["rv_amount_limit"] = 2'000'000'000;  // the bench's players never reach it
        (void)services->config.set("config", config.dump());
        for (int i = 0; i < kUsers; ++i) {
            auto login = services->accounts.login(kApp, {"scale-" + std::to_string(i), "100", "cn", ""});
            (void)services->data.save({kApp, login.value.sessionToken, login.value.user.id},
                                      std::vector<svc::EntryView>{{"user_info", std::string(600, 'x')}});
            users.push_back({static_cast<int>(login.value.user.id), login.value.sessionToken});
        }
        for (int i = 0; i < count; ++i) {
            auto settings = dir / ("settings-" + std::to_string(i) + ".json");
            nlohmann::json s = {
                {"servers", {{"test", {{"app_id", kApp}, {"app_key", appKey()}, {"iv", kIv}}}}},
                {"limits", {{"workers", workers()}}},
                {"store", {{"connections", workers() + 2}}},
                {"rewards", {{"callback_keys", {{"net-1", "scale-bench-network-key"}}}, {"check_wait_ms", 0}}},
                {"withdrawal", {{"worker", false}, {"worker_name", "w" + std::to_string(i)}}},
            };
            std::ofstream(settings) << s.dump();
            fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
            std::vector<std::string> args{SHOPLINK_SERVER_PROGRAM, "--port", "0", "--settings", settings.string(),
                                          "--data-dir", dir.string(), "--log", "/dev/null"};
            if (postgres) {
                args.push_back("--db");
                args.push_back(url);
            }
            processes.push_back(std::make_unique<Process>(args));
        }
    }

    bool ready() const {
        for (const auto& p : processes)
            if (p->port() <= 0) return false;
        return !processes.empty();
    }

    // Callbacks of `count` new impressions, stored as the network's would be; their ids.
    std::vector<std::string> impressions(std::size_t count) {
        std::vector<std::string> ids;
        const std::int64_t now = clock.now();
        while (ids.size() < count) {
            store->write([&](st::Queries& q) {
                st::RewardQueries rq(q.tx());
                for (int i = 0; i < 2000 && ids.size() < count; ++i) {
                    st::AdCallbackRow row;
                    row.impId = name + "-imp-" + std::to_string(nextImpression++);
                    row.userId = users[ids.size() % users.size()].id;
                    row.placement = "rv_redbag";
                    row.revenue = 60'000'000;
                    row.eventAt = now;
                    row.keyId = "net-1";
                    row.receivedAt = now;
                    rq.insertCallback(row);
                    ids.push_back(row.impId);
                }
            });
        }
        return ids;
    }
};

const protocol::Envelope& envelope() {
    static protocol::Envelope e = *protocol::Envelope::make(appKey(), kIv);
    return e;
}

std::map<std::string, std::unique_ptr<Setup>>& setups() {
    static std::map<std::string, std::unique_ptr<Setup>> all;
    return all;
}

Setup* setupFor(const std::string& name, bool postgres, int count) {
    auto& s = setups()[name];
    if (!s) s = std::make_unique<Setup>(name, postgres, count);
    return s->ready() ? s.get() : nullptr;
}

std::map<std::string, double>& rates() {
    static std::map<std::string, double> r;
    return r;
}

// wrk against every process at once, the connections split evenly; the rates add up.
double runRoute(Setup& s, bool check) {
    const int k = static_cast<int>(s.processes.size());
    const int threads = k == 1 ? 4 : 2;
    // A check's body is good once: enough fresh impressions for a fast run, none sent twice.
    const std::size_t perThread = check ? 60000 / static_cast<std::size_t>(k * threads) : 0;
    std::vector<std::future<benchsupport::WrkOutcome>> runs;
    for (int p = 0; p < k; ++p) {
        std::vector<std::vector<benchsupport::WrkRequest>> lists(static_cast<std::size_t>(threads));
        for (std::size_t t = 0; t < lists.size(); ++t) {
            if (check) {
                auto ids = s.impressions(perThread);
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    // insertCallback numbered users in turn: impression i belongs to user i % users.
                    const auto& user = s.users[i % s.users.size()];
                    protocol::CheckAdRequest req;
                    req.user_id = user.id;
                    req.app_id = static_cast<int>(kApp);
                    req.uniq_id = ids[i];
                    req.rv_value = *Decimal::parse("0.6");
                    req.is_money = 1;
                    req.t = 1;
                    lists[t].push_back({user.token, *envelope().seal(protocol::toText(req))});
                }
            } else {
                for (std::size_t i = 0; i < s.users.size(); ++i) {
                    const auto& user = s.users[(i + t) % s.users.size()];
                    protocol::UserDataGetRequest req;
                    req.user_id = user.id;
                    req.app_id = static_cast<int>(kApp);
                    req.key = {"user_info"};
                    lists[t].push_back({user.token, *envelope().seal(protocol::toText(req))});
                }
            }
        }
        fs::path dir = workDir() / s.name / ("wrk-" + std::to_string(p));
        fs::create_directories(dir);
        benchsupport::WrkOptions o{check ? "/en/check/imp_callback" : "/en/get/userdata", kIv, std::to_string(kApp),
                                   kConnections / k, kSeconds};
        const int port = s.processes[static_cast<std::size_t>(p)]->port();
        runs.push_back(std::async(std::launch::async, [dir, port, o, lists = std::move(lists)] {
            return benchsupport::runWrk(dir, port, o, lists);
        }));
    }
    double total = 0;
    for (auto& r : runs) {
        auto out = r.get();
        if (!out.ran) return -1;
        total += out.perSecond;
    }
    return total;
}

void BM_Route(benchmark::State& state, std::string config, bool postgres, int count, bool check) {
    Setup* s = setupFor(config, postgres, count);
    if (!s) {
        state.SkipWithError(postgres && pgUrl().empty() ? "no PostgreSQL (BENCH_PG_URL or initdb)"
                                                        : "server processes did not start");
        return;
    }
    double perSecond = 0;
    for (auto _ : state) {
        perSecond = runRoute(*s, check);
        state.SetIterationTime(kSeconds);
    }
    if (perSecond < 0) {
        state.SkipWithError("wrk did not run (is it on PATH?)");
        return;
    }
    state.counters["req_per_s"] = perSecond;
    rates()[config + (check ? "/imp_callback" : "/userdata")] = perSecond;
}

void registerAll() {
    struct Config {
        const char* name;
        bool postgres;
        int count;
    };
    const Config configs[] = {{"sqlite-1", false, 1}, {"pg-1", true, 1}, {"pg-3", true, 3}};
    for (const Config& c : configs) {
        for (bool check : {false, true}) {
            std::string label = std::string("BM_") + (check ? "ImpCallback" : "UserData") + "/" + c.name;
            benchmark::RegisterBenchmark(label.c_str(), BM_Route, std::string(c.name), c.postgres, c.count, check)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
}

void printRatios() {
    auto& r = rates();
    auto ratio = [&](const std::string& a, const std::string& b) {
        return r.count(a) && r.count(b) && r[b] > 0 ? r[a] / r[b] : 0.0;
    };
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    for (const char* route : {"userdata", "imp_callback"}) {
        std::printf("%-13s sqlite-1 %8.0f  pg-1 %8.0f  pg-3 %8.0f req/s   pg-3/pg-1 %.2f   pg-1/sqlite-1 %.2f\n", route,
                    r["sqlite-1/" + std::string(route)], r["pg-1/" + std::string(route)],
                    r["pg-3/" + std::string(route)], ratio("pg-3/" + std::string(route), "pg-1/" + std::string(route)),
                    ratio("pg-1/" + std::string(route), "sqlite-1/" + std::string(route)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    setups().clear();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    if (!std::getenv("BENCH_PG_URL")) {
        std::string stop = SHOPLINK_PG_CLUSTER " stop " + clusterDir() + " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::printf("warning: the bench's PostgreSQL did not stop cleanly\n");
    }
    return 0;
}
