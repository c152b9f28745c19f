// The game server under wrk, against a bare cpp-httplib handler on the same machine.
//
//   bench_ServerBench [--duration=S] [benchmark flags]
//
// Each benchmark is one wrk run (wrk on PATH, 4 threads, 64 keep-alive connections, a few
// seconds) against a server started in this process:
//   Bare/W      a cpp-httplib server with W workers and TCP_NODELAY whose POST handler echoes
//               its body: what the library costs with nothing behind it;
//   UserData/W  the game server with W workers: en/get/userdata, enciphered body, the session
//               check and a SQLite read of a 1 KB value, enciphered answer, request log on;
//   Login/W     the game server's device login: a SQLite write transaction per request.
// W is 8 (the server's default) and 64 (one worker per connection, the bare server's best
// case). Every run reports requests per second and latency percentiles; the last lines give
// the ratios of UserData and Login to Bare at each W (goal: requests/s ratio >= 0.6 and p99
// ratio <= 2 for UserData). The server's CPU per request (this process's CPU time over the run
// divided by the requests; wrk is a child process) is the figure the machine's other load
// disturbs least.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <httplib.h>

#include "protocol/AccountRecords.h"
#include "protocol/Envelope.h"
#include "protocol/Wire.h"
#include "server/http/GameServer.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
#include "server/store/SqliteDb.h"

namespace {

namespace svc = server::service;
namespace st = server::store;
namespace sh = server::http;
namespace wire = protocol::wire;

constexpr std::int64_t kApp = 101;
constexpr const char* kKey = "bench-key-16-chr";
constexpr const char* kIv = "1122334455667788";
constexpr int kConnections = 64;
constexpr int kUsers = 64;
int gDurationSeconds = 3;

const protocol::Envelope& envelope() {
    static protocol::Envelope e = *protocol::Envelope::make(kKey, kIv);
    return e;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm/srvbenchXXXXXX" : "/tmp/srvbenchXXXXXX";
        path = ::mkdtemp(base.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The game server on a fresh database, with kUsers players who each hold "user_info".
struct GameRig {
    TempDir dir;
    svc::SystemClock clock;
    std::unique_ptr<st::Store> store;
    std::unique_ptr<svc::Services> services;
    int logFd = -1;
    std::unique_ptr<sh::RequestLog> log;
    std::unique_ptr<sh::GameServer> server;
    int port = 0;
    std::vector<std::pair<std::int64_t, std::string>> players;  // id, session token

    explicit GameRig(int workers) {
        auto db = std::make_unique<st::SqliteDb>(st::SqliteOptions{(dir.path / "server.db").string(), 5000, workers + 2});
        st::migrate(*db, clock.now());
        store = std::make_unique<st::Store>(std::move(db));
        services = std::make_unique<svc::Services>(*store, clock, svc::ServiceOptions{});
        services->config.seed(svc::shippedSeeds());
        std::string value(1024, 'v');
        for (int i = 0; i < kUsers; ++i) {
            auto a = services->accounts.login(kApp, {"bench-player-" + std::to_string(i), "100", "cn", ""});
            players.emplace_back(a.value.user.id, a.value.sessionToken);
            svc::Caller me{kApp, players.back().second, a.value.user.id};
            std::vector<svc::EntryView> entries{{"user_info", value}};
            services->data.save(me, entries);
        }
        logFd = ::open((dir.path / "requests.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        log = std::make_unique<sh::RequestLog>(logFd);
        sh::HttpConfig config;
        config.limits.workers = workers;
        config.limits.maxConnections = 1024;
        config.apps = {{"test", kApp, kKey, kIv, {}}};
        server = std::make_unique<sh::GameServer>(*services, config, log.get());
        port = server->start();
    }
    ~GameRig() {
        server->stop();
        log.reset();
        ::close(logFd);
    }
};

// The library's server with the listen backlog the game server uses (the library's own 5 makes
// wrk's opening burst of connects wait a second for SYN retries, which would show as tail
// latency of the baseline, not of request handling).
struct BareServer : httplib::Server {
    void widenBacklog() { ::listen(svr_sock_.load(), SOMAXCONN); }
};

// A bare cpp-httplib server: same worker count, TCP_NODELAY, a POST handler that echoes.
struct BareRig {
    BareServer server;
    std::thread thread;
    int port = 0;
    explicit BareRig(int workers) {
        server.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<std::size_t>(workers)); };
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(10000);
        server.set_keep_alive_timeout(30);
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain; charset=utf-8");
        });
        port = server.bind_to_any_port("127.0.0.1");
        server.widenBacklog();
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~BareRig() {
        server.stop();
        thread.join();
    }
};

struct WrkResult {
    double requestsPerSecond = 0;
    double cpuUsPerRequest = 0;  // this process's CPU (the server's threads; wrk is a child)
    double p50Us = 0, p99Us = 0, maxUs = 0;
    long errors = 0;
    bool ran = false;
};

std::string luaString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One wrk run: each request takes the next (path, body, token) of its thread's turn.
WrkResult runWrk(const std::filesystem::path& dir, int port, const std::string& path,
                 const std::vector<std::string>& bodies, const std::vector<std::string>& tokens) {
    auto script = dir / "bench.lua";
    {
        std::ofstream lua(script);
        lua << "local bodies = {";
        for (const auto& b : bodies) lua << luaString(b) << ",";
        lua << "}\nlocal tokens = {";
        for (const auto& t : tokens) lua << luaString(t) << ",";
        lua << "}\n";
        lua << "local counter = 0\n"
               "function setup(thread) thread:set('tid', counter); counter = counter + 1 end\n"
               "local i = 0\n"
               "function init(args) i = (tid or 0) * 17 end\n"
               "wrk.headers['lang'] = 'cn'\n"
               "wrk.headers['iv'] = '"
            << kIv << "'\nwrk.headers['app_id'] = '" << kApp
            << "'\n"
               "wrk.headers['Content-Type'] = 'application/json;charset=utf-8'\n"
               "request = function()\n"
               "  i = i % #bodies + 1\n"
               "  if #tokens > 0 then wrk.headers['Session-Token'] = tokens[(i - 1) % #tokens + 1] end\n"
               "  return wrk.format('POST', '"
            << path
            << "', nil, bodies[i])\n"
               "end\n"
               "done = function(summary, latency, requests)\n"
               "  local e = summary.errors\n"
               "  io.write(string.format('RESULT %d %d %d %.1f %.1f %.1f\\n', summary.requests, summary.duration,\n"
               "    e.status + e.connect + e.read + e.write + e.timeout, latency:percentile(50),\n"
               "    latency:percentile(99), latency.max))\n"
               "end\n";
    }
    std::string cmd = "wrk -t4 -c" + std::to_string(kConnections) + " -d" + std::to_string(gDurationSeconds) +
                      "s --timeout 10s -s " + script.string() + " http://127.0.0.1:" + std::to_string(port) +
                      " 2>&1";
    WrkResult r;
    auto cpuNow = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
    };
    double cpuBefore = cpuNow();
    long long totalRequests = 0;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        long long requests = 0, durationUs = 0, errors = 0;
        double p50 = 0, p99 = 0, max = 0;
        if (std::sscanf(line, "RESULT %lld %lld %lld %lf %lf %lf", &requests, &durationUs, &errors, &p50, &p99, &max) ==
            6) {
            r.ran = true;
            totalRequests = requests;
            r.requestsPerSecond = durationUs > 0 ? requests * 1e6 / static_cast<double>(durationUs) : 0;
            r.errors = errors;
            r.p50Us = p50;
            r.p99Us = p99;
            r.maxUs = max;
        }
    }
    ::pclose(p);
    if (totalRequests > 0) r.cpuUsPerRequest = (cpuNow() - cpuBefore) / static_cast<double>(totalRequests);
    return r;
}

std::vector<std::string> userDataBodies(const GameRig& rig) {
    std::vector<std::string> out;
    for (const auto& [id, token] : rig.players) {
        protocol::UserDataGetRequest r;
        r.user_id = static_cast<int>(id);
        r.app_id = static_cast<int>(kApp);
        r.key = {"user_info"};
        out.push_back(*envelope().seal(protocol::toText(r)));
    }
    return out;
}

std::vector<std::string> tokensOf(const GameRig& rig) {
    std::vector<std::string> out;
    for (const auto& p : rig.players) out.push_back(p.second);
    return out;
}

void report(benchmark::State& state, const WrkResult& r) {
    if (!r.ran) {
        state.SkipWithError("wrk did not run (is it installed? scripts/setup installs it)");
        return;
    }
    state.counters["req_per_s"] = r.requestsPerSecond;
    state.counters["p50_us"] = r.p50Us;
    state.counters["p99_us"] = r.p99Us;
    state.counters["max_us"] = r.maxUs;
    state.counters["errors"] = static_cast<double>(r.errors);
    state.counters["cpu_us_per_req"] = r.cpuUsPerRequest;
}

void Bare(benchmark::State& state) {
    int workers = static_cast<int>(state.range(0));
    TempDir dir;
    BareRig bare(workers);
    // The same bodies the route gets, so both move the same bytes.
    GameRig shapes(2);
    auto bodies = userDataBodies(shapes);
    for (auto _ : state) report(state, runWrk(dir.path, bare.port, "/echo", bodies, tokensOf(shapes)));
}

void UserData(benchmark::State& state) {
    GameRig rig(static_cast<int>(state.range(0)));
    auto bodies = userDataBodies(rig);
    // One request by hand first: a wrong body would only show as fast refusals.
    httplib::Client c("127.0.0.1", rig.port);
    httplib::Headers h{{"app_id", std::to_string(kApp)}, {"iv", kIv}, {"Session-Token", rig.players[0].second}};
    auto res = c.Post(("/" + std::string(wire::kGetUserData)).c_str(), h, bodies[0], "application/json");
    auto plain = res ? envelope().open(res->body) : protocol::Result<std::string>::failure(protocol::WireError::Empty);
    if (!plain || plain->find("\"code\":0") == std::string::npos) {
        state.SkipWithError("the user-data route does not answer code 0");
        return;
    }
    for (auto _ : state) report(state, runWrk(rig.dir.path, rig.port, "/" + std::string(wire::kGetUserData), bodies, tokensOf(rig)));
}

void Login(benchmark::State& state) {
    GameRig rig(static_cast<int>(state.range(0)));
    std::vector<std::string> bodies;
    for (int i = 0; i < 1000; ++i) {
        protocol::CommLoginRequest r;
        r.app_id = static_cast<int>(kApp);
        r.device_id = "bench-device-" + std::to_string(i);
        r.country = "cn";
        r.app_version = "100";
        bodies.push_back(*envelope().seal(protocol::toText(r)));
    }
    for (auto _ : state) report(state, runWrk(rig.dir.path, rig.port, "/" + std::string(wire::kLogin), bodies, {}));
}

BENCHMARK(Bare)->Arg(8)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UserData)->Arg(8)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Login)->Arg(8)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Medians of each run's counters over the repetitions, and the ratios to Bare at the same W.
class WrkReporter : public benchmark::ConsoleReporter {
public:
    WrkReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto& s = samples_[run.run_name.str()];
            for (const char* k : {"req_per_s", "p99_us", "p50_us", "cpu_us_per_req"}) {
                auto it = run.counters.find(k);
                if (it != run.counters.end()) s[k].push_back(it->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto median = [&](const std::string& name, const char* k) {
            auto it = samples_.find(name);
            if (it == samples_.end() || it->second[k].empty()) return 0.0;
            auto v = it->second[k];
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        for (int w : {8, 64}) {
            std::string bare = "Bare/" + std::to_string(w) + "/iterations:1/real_time";
            double rps = median(bare, "req_per_s"), p99 = median(bare, "p99_us");
            if (rps <= 0 || p99 <= 0) continue;
            std::printf("W=%d bare echo: %.0f req/s, p50 %.0f us, p99 %.0f us, server CPU %.1f us/request\n", w, rps,
                        median(bare, "p50_us"), p99, median(bare, "cpu_us_per_req"));
            for (const char* subject : {"UserData", "Login"}) {
                std::string name = std::string(subject) + "/" + std::to_string(w) + "/iterations:1/real_time";
                double srps = median(name, "req_per_s"), sp99 = median(name, "p99_us");
                if (srps <= 0) continue;
                std::printf("W=%d %s: %.0f req/s, p50 %.0f us, p99 %.0f us, server CPU %.1f us/request; ratio to bare: "
                            "req/s %.3f, p99 %.3f\n",
                            w, subject, srps, median(name, "p50_us"), sp99, median(name, "cpu_us_per_req"), srps / rps,
                            sp99 / p99);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    static std::string repetitions = "--benchmark_repetitions=3";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(argv[0]);
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--duration=", 0) == 0) gDurationSeconds = std::max(1, std::atoi(a.c_str() + 11));
        else args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    ::signal(SIGPIPE, SIG_IGN);
    WrkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
