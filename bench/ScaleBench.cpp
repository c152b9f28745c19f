// Scale-out: requests per second of en/get/userdata and en/check/imp_callback (a check of a new
// impression whose callback is stored) with 1 and with 3 shoplink-server processes on one
// PostgreSQL database, and with 1 process on SQLite, under the same wrk load (BENCH_CONNECTIONS
// connections in all, default 64, spread evenly over the processes; 4 s a run). Each run is one
// Google Benchmark iteration with the rate as its counter; the configurations take turns,
// BENCH_RUNS rounds (default 3), and the closing lines print the medians, their ratios, the load
// and the core sets.
//
//   bench_ScaleBench                      # starts a durable PostgreSQL of its own
//   BENCH_PG_URL=postgresql://... bench_ScaleBench
//
// More processes stand for more machines, so each one gets cores of its own: every server
// process is pinned to a disjoint set of BENCH_SERVER_CPUS cores (default 2), wrk to
// BENCH_WRK_CPUS others (default 2: it keeps less than one busy) and the bench's PostgreSQL (its
// postmaster; the backends inherit) to the rest. The 1-process runs use the first server set and
// the same PostgreSQL and wrk sets, so the 3-process runs add only their processes' own cores.
// Without enough cores the runs are not pinned and the closing lines say so. Each process runs
// BENCH_WORKERS workers (default four per core of its set). On a machine busy with other work a
// pinned set is still shared with that work: the closing lines give the load. wrk must be on PATH.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
constexpr int kSeconds = 4;
// Enough players that checks in flight at once rarely share one, as in real traffic: with 64,
// one check in ten of the 3-process runs met another on the same wallet row and was re-run.
constexpr int kUsers = 1024;

std::string appKey() {
    static const std::string key = [] {
        std::string k = "scale" + std::to_string(::getpid()) + "xxxxxxxxxxxxxxxxxxxxxxxxxxx";
        return k.substr(0, 32);
    }();
    return key;
}

int envCount(const char* name, int otherwise) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : otherwise;
}

// Which cores each part of a run may use. Disjoint sets, so that adding two server processes
// adds their cores and takes none from PostgreSQL, wrk or the first process.
struct Cores {
    bool pinned = false;
    std::string why;                        // when not pinned
    std::vector<int> available;             // this process's cores
    std::vector<std::vector<int>> servers;  // one per server process of the 3-process runs
    std::vector<int> postgres, wrk;
};

const Cores& cores() {
    static const Cores c = [] {
        Cores out;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int i = 0; i < CPU_SETSIZE; ++i)
                if (CPU_ISSET(i, &set)) out.available.push_back(i);
        }
        const int n = static_cast<int>(out.available.size());
        int perServer = envCount("BENCH_SERVER_CPUS", 2);
        int forWrk = envCount("BENCH_WRK_CPUS", 2);
        // Shrink wrk's and the servers' shares until PostgreSQL keeps at least as many cores as
        // one server process has.
        while (3 * perServer + forWrk + perServer > n && (perServer > 1 || forWrk > 1)) {
            if (forWrk > perServer) --forWrk;
            else --perServer;
        }
        if (3 * perServer + forWrk + perServer > n) {
            out.why = std::to_string(n) + " cores: too few for 3 server processes, PostgreSQL and wrk on cores of "
                      "their own (5 at least); the runs share every core and the 3-to-1 ratio does not model "
                      "separate machines";
            return out;
        }
        auto take = [&, next = 0](int count) mutable {
            std::vector<int> part(out.available.begin() + next, out.available.begin() + next + count);
            next += count;
            return part;
        };
        for (int i = 0; i < 3; ++i) out.servers.push_back(take(perServer));
        out.wrk = take(forWrk);
        out.postgres = take(n - 3 * perServer - forWrk);
        out.pinned = true;
        return out;
    }();
    return c;
}

// "0-2,7": a set as taskset and /proc print it.
std::string coreText(const std::vector<int>& list) {
    if (list.empty()) return "all";
    std::string out;
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1) ++j;
        if (!out.empty()) out += ',';
        out += std::to_string(list[i]);
        if (j > i) out += '-' + std::to_string(list[j]);
        i = j + 1;
    }
    return out;
}

// Restricts the calling thread (and what it forks from now on) to `list`; an empty list leaves
// it alone. Returns the previous set for restoring.
cpu_set_t pinThread(const std::vector<int>& list) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ::sched_getaffinity(0, sizeof before, &before);
    if (list.empty()) return before;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : list) CPU_SET(c, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    return before;
}

int workers() {
    const int perServer = cores().pinned ? static_cast<int>(cores().servers[0].size()) : 0;
    return envCount("BENCH_WORKERS", perServer > 0 ? std::max(4, 4 * perServer) : server::http::Limits{}.workers);
}

int runs() { return envCount("BENCH_RUNS", 3); }

// wrk's connections in all, split over the processes; each waits for its answer before it asks
// again.
int connections() { return envCount("BENCH_CONNECTIONS", 64); }

double loadAverage() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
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
        // The postmaster inherits this thread's cores, and every backend the postmaster's.
        cpu_set_t before = pinThread(cores().postgres);
        FILE* p = ::popen(cmd.c_str(), "r");
        ::sched_setaffinity(0, sizeof before, &before);
        if (p) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) out = line;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out.rfind("postgresql://", 0) == 0 ? out : std::string();
    }();
    return url;
}

// CPU seconds a process has used (user and system), from /proc; 0 when it is gone.
double cpuSeconds(pid_t pid, pid_t* parent = nullptr) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 4 && parent) *parent = static_cast<pid_t>(std::atol(field.c_str()));
        if (i == 14) user = std::atof(field.c_str());
        if (i == 15) system = std::atof(field.c_str());
    }
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Seconds a process's threads waited runnable for a core (the scheduler's run queues), from
// /proc: how much the cores' other work held the process back.
double queuedSeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(t.path() / "schedstat");
        double running = 0, waiting = 0;
        if (f >> running >> waiting) total += waiting / 1e9;
    }
    return total;
}

// The bench's PostgreSQL: its postmaster and every backend, by the postmaster's pid file.
double postgresCpuSeconds() {
    if (std::getenv("BENCH_PG_URL")) return 0;
    std::string data = clusterDir() + "/data";
    if (std::ifstream d(clusterDir() + "/datadir"); d) std::getline(d, data);
    std::ifstream pidFile(data + "/postmaster.pid");
    long postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return 0;
    double total = cpuSeconds(static_cast<pid_t>(postmaster));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t parent = 0;
        const double used = cpuSeconds(static_cast<pid_t>(std::atol(name.c_str())), &parent);
        if (parent == postmaster) total += used;
    }
    return total;
}

class Process {
public:
    Process(std::vector<std::string> args, const std::vector<int>& cpus) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!cpus.empty()) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int c : cpus) CPU_SET(c, &set);
                if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(126);
            }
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
    pid_t pid() const { return pid_; }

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
            const Cores& c = cores();
            processes.push_back(
                std::make_unique<Process>(args, c.pinned ? c.servers[static_cast<std::size_t>(i)] : std::vector<int>{}));
        }
    }

    bool ready() const {
        for (const auto& p : processes)
            if (p->port() <= 0) return false;
        return !processes.empty();
    }

    // Callbacks of `count` new impressions, stored as the network's would be; their ids.
    // Impression i belongs to player (first + i) % players.
    std::vector<std::string> impressions(std::size_t count, std::size_t first = 0) {
        std::vector<std::string> ids;
        const std::int64_t now = clock.now();
        while (ids.size() < count) {
            store->write([&](st::Queries& q) {
                st::RewardQueries rq(q.tx());
                for (int i = 0; i < 2000 && ids.size() < count; ++i) {
                    st::AdCallbackRow row;
                    row.impId = name + "-imp-" + std::to_string(nextImpression++);
                    row.userId = users[(first + ids.size()) % users.size()].id;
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

// Every run's rate and the load average at its end, by "config/route".
struct Sample {
    double perSecond = 0;
    double load = 0;
};

std::map<std::string, std::vector<Sample>>& samples() {
    static std::map<std::string, std::vector<Sample>> r;
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct RunOutcome {
    double perSecond = -1;  // -1: wrk did not run
    double serverCores = 0;  // CPU used during the run, in cores
    double postgresCores = 0;
    double rolledBack = 0;  // PostgreSQL transactions rolled back (re-runs, refusals) a request
    double wrkCores = 0;
    double serverQueued = 0;  // cores' worth of server threads kept waiting for a core
    double p50Us = 0;  // the slowest process's median answer time
};

// Transactions rolled back in the run's database so far (its statistics lag a commit by at
// most the stats flush, well inside a run's seconds).
std::int64_t rollbacks(Setup& s) {
    std::int64_t n = 0;
    try {
        s.store->read([&](st::Queries& q) {
            q.tx().exec("SELECT xact_rollback FROM pg_stat_database WHERE datname = current_database()", {},
                        [&](const st::Row& r) { n = r.i64(0); });
        });
    } catch (const std::exception&) {
        n = 0;  // a database that hides its statistics: the counter reads 0
    }
    return n;
}

// wrk against every process at once, the connections split evenly; the rates add up. wrk's
// threads are its cores' count in all, so the load is the same however many processes share it.
// Every list is made before the first wrk starts, so that the runs overlap in full.
RunOutcome runRoute(Setup& s, bool postgres, bool check, const std::string& key) {
    const int k = static_cast<int>(s.processes.size());
    const int wrkCores = cores().pinned ? static_cast<int>(cores().wrk.size()) : 4;
    const int threads = std::max(1, wrkCores / k);
    // A check's body is good once: enough fresh impressions for half as fast again as this
    // configuration's fastest run so far, none sent twice.
    std::size_t perThread = 0;
    if (check) {
        double last = 0;
        for (const Sample& x : samples()[key]) last = std::max(last, x.perSecond);
        const double want = std::max(60000.0, 1.5 * last * kSeconds);
        perThread = static_cast<std::size_t>(want) / static_cast<std::size_t>(k * threads) + 1;
    }
    std::vector<std::vector<std::vector<benchsupport::WrkRequest>>> all(static_cast<std::size_t>(k));
    // Each list starts at its own player: lists that went through the players in step would have
    // every process check the same player's impressions at the same moment, which real traffic
    // does not (and which shows as re-runs of conflicting transactions, not as capacity).
    const std::size_t listCount = static_cast<std::size_t>(k * threads);
    std::size_t listNo = 0;
    for (auto& lists : all) {
        lists.resize(static_cast<std::size_t>(threads));
        for (std::size_t t = 0; t < lists.size(); ++t, ++listNo) {
            if (check) {
                const std::size_t first = listNo * s.users.size() / listCount;
                auto ids = s.impressions(perThread, first);
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    const auto& user = s.users[(first + i) % s.users.size()];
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
    }
    auto serverCpu = [&] {
        double total = 0;
        for (const auto& p : s.processes) total += cpuSeconds(p->pid());
        return total;
    };
    auto serverQueued = [&] {
        double total = 0;
        for (const auto& p : s.processes) total += queuedSeconds(p->pid());
        return total;
    };
    RunOutcome result;
    const double queuedBefore = serverQueued();
    const double serverBefore = serverCpu();
    const double pgBefore = postgres ? postgresCpuSeconds() : 0;
    const std::int64_t rollbacksBefore = postgres ? rollbacks(s) : 0;
    // wrk's CPU arrives with the children this process reaped.
    auto childCpu = [] {
        rusage u{};
        ::getrusage(RUSAGE_CHILDREN, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double wrkBefore = childCpu();
    std::vector<std::future<benchsupport::WrkOutcome>> runs;
    for (int p = 0; p < k; ++p) {
        fs::path dir = workDir() / s.name / ("wrk-" + std::to_string(p));
        fs::create_directories(dir);
        benchsupport::WrkOptions o{check ? "/en/check/imp_callback" : "/en/get/userdata", kIv, std::to_string(kApp),
                                   connections() / k, kSeconds};
        const int port = s.processes[static_cast<std::size_t>(p)]->port();
        runs.push_back(std::async(std::launch::async, [dir, port, o, lists = std::move(all[static_cast<std::size_t>(p)])] {
            pinThread(cores().wrk);  // wrk is forked from this thread
            return benchsupport::runWrk(dir, port, o, lists);
        }));
    }
    double total = 0;
    bool ran = true;
    std::vector<benchsupport::WrkOutcome> outs;
    for (auto& r : runs) outs.push_back(r.get());
    // wrk writes its lists before it starts and exits after its seconds: the CPU is the run's.
    result.serverCores = (serverCpu() - serverBefore) / kSeconds;
    result.serverQueued = (serverQueued() - queuedBefore) / kSeconds;
    result.postgresCores = postgres ? (postgresCpuSeconds() - pgBefore) / kSeconds : 0;
    const std::int64_t rolledBack = postgres ? rollbacks(s) - rollbacksBefore : 0;
    result.wrkCores = (childCpu() - wrkBefore) / kSeconds;
    for (const auto& out : outs) {
        ran = ran && out.ran;
        total += out.perSecond;
        result.p50Us = std::max(result.p50Us, out.p50Us);
        if (check && out.answered > static_cast<long>(perThread) * threads)
            std::printf("warning: %s sent impressions twice (%ld answers, %zu impressions)\n", key.c_str(),
                        out.answered, perThread * static_cast<std::size_t>(threads));
        if (out.others > 0) std::printf("warning: %s had %ld answers other than 200\n", key.c_str(), out.others);
    }
    if (ran) result.perSecond = total;
    if (total > 0) result.rolledBack = static_cast<double>(rolledBack) / (total * kSeconds);
    return result;
}

void BM_Route(benchmark::State& state, std::string config, bool postgres, int count, bool check) {
    Setup* s = setupFor(config, postgres, count);
    if (!s) {
        state.SkipWithError(postgres && pgUrl().empty() ? "no PostgreSQL (BENCH_PG_URL or initdb)"
                                                        : "server processes did not start");
        return;
    }
    const std::string key = config + (check ? "/imp_callback" : "/userdata");
    RunOutcome out;
    for (auto _ : state) {
        out = runRoute(*s, postgres, check, key);
        state.SetIterationTime(kSeconds);
    }
    if (out.perSecond < 0) {
        state.SkipWithError("wrk did not run (is it on PATH?)");
        return;
    }
    state.counters["req_per_s"] = out.perSecond;
    // Cores busy during the run: which side is the limit.
    state.counters["server_cores"] = out.serverCores;
    if (postgres) {
        state.counters["pg_cores"] = out.postgresCores;
        // What a request costs PostgreSQL, and how often one's transaction was rolled back.
        if (out.perSecond > 0) state.counters["pg_us_per_req"] = out.postgresCores / out.perSecond * 1e6;
        state.counters["pg_rollbacks_per_req"] = out.rolledBack;
    }
    state.counters["wrk_cores"] = out.wrkCores;
    state.counters["server_queued"] = out.serverQueued;
    state.counters["p50_us"] = out.p50Us;
    samples()[key].push_back({out.perSecond, loadAverage()});
}

// Rounds of every configuration in turn, so that a change in the machine's other load falls
// on all of them alike.
void registerAll() {
    struct Config {
        const char* name;
        bool postgres;
        int count;
    };
    const Config configs[] = {{"sqlite-1", false, 1}, {"pg-1", true, 1}, {"pg-3", true, 3}};
    for (int round = 1; round <= runs(); ++round) {
        for (const Config& c : configs) {
            for (bool check : {false, true}) {
                std::string label = std::string("BM_") + (check ? "ImpCallback" : "UserData") + "/" + c.name +
                                    "/round:" + std::to_string(round);
                benchmark::RegisterBenchmark(label.c_str(), BM_Route, std::string(c.name), c.postgres, c.count, check)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond);
            }
        }
    }
}

void printRatios() {
    auto rate = [](const std::string& key) {
        std::vector<double> v;
        for (const Sample& x : samples()[key]) v.push_back(x.perSecond);
        return median(v);
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("medians of %d runs each (req/s)\n", runs());
    for (const char* route : {"userdata", "imp_callback"}) {
        const std::string r(route);
        const double lite = rate("sqlite-1/" + r), one = rate("pg-1/" + r), three = rate("pg-3/" + r);
        std::printf("%-13s sqlite-1 %8.0f  pg-1 %8.0f  pg-3 %8.0f   pg-3/pg-1 %.2f   pg-1/sqlite-1 %.2f\n", route, lite,
                    one, three, ratio(three, one), ratio(one, lite));
    }
    std::vector<double> loads;
    for (auto& [key, list] : samples())
        for (const Sample& x : list) loads.push_back(x.load);
    if (!loads.empty())
        std::printf("load average (1 min) at the runs' ends: %.1f to %.1f, median %.1f\n",
                    *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()),
                    median(loads));
    const Cores& c = cores();
    std::printf("cores: %zu available (%s), %d workers a process, %d wrk connections\n", c.available.size(),
                coreText(c.available).c_str(), workers(), connections());
    if (!c.pinned) {
        std::printf("not pinned: %s\n", c.why.c_str());
        return;
    }
    std::printf("server processes %s | %s | %s (1-process runs: the first), wrk %s, PostgreSQL %s%s\n",
                coreText(c.servers[0]).c_str(), coreText(c.servers[1]).c_str(), coreText(c.servers[2]).c_str(),
                coreText(c.wrk).c_str(), coreText(c.postgres).c_str(),
                std::getenv("BENCH_PG_URL") ? " (not applied: BENCH_PG_URL names a database the bench did not start)"
                                            : "");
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
