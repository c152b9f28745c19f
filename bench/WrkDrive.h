#pragma once
// Drives wrk (on PATH) against a server of this process, for the benches that compare a write
// route with a read route. Each of wrk's threads sends its own list of (session token, sealed
// body) in turn; the lists go through files that the Lua script reads at start, because a
// script that spells out tens of thousands of bodies is more than wrk's Lua can load.

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchsupport {

struct WrkRequest {
    std::string token;
    std::string body;  // sealed: Base64 text, no tab or newline
};

struct WrkOptions {
    std::string path;  // "/en/get/userdata"
    std::string iv;
    std::string appId;
    int connections = 64;
    int seconds = 4;
};

struct WrkOutcome {
    bool ran = false;
    double perSecond = 0;         // answers with status 200 per second
    long answered = 0;            // status 200
    long others = 0;              // any other status, and socket errors
    double cpuUsPerAnswer = 0;    // this process's CPU (the server; wrk is a child) per answer
    double p50Us = 0, p99Us = 0;
};

// One run; perThread.size() is wrk's thread count. A list shorter than what its thread sends
// wraps around: callers whose bodies are good once only compare `answered` with their lists.
inline WrkOutcome runWrk(const std::filesystem::path& dir, int port, const WrkOptions& o,
                         const std::vector<std::vector<WrkRequest>>& perThread) {
    WrkOutcome out;
    if (perThread.empty()) return out;
    for (std::size_t t = 0; t < perThread.size(); ++t) {
        std::ofstream f(dir / ("wrk-" + std::to_string(t + 1) + ".txt"));
        for (const WrkRequest& r : perThread[t]) f << r.token << '\t' << r.body << '\n';
    }
    auto script = dir / "wrk.lua";
    {
        std::ofstream lua(script);
        lua << "local dir = \"" << dir.string() << "\"\n"
            << "local iv = \"" << o.iv << "\"\nlocal app = \"" << o.appId << "\"\nlocal route = \"" << o.path
            << "\"\n";
        lua << R"LUA(
local n = 0
local threads = {}
function setup(thread)
  n = n + 1
  thread:set("index", n)
  table.insert(threads, thread)
end
function init(args)
  tokens, bodies = {}, {}
  for line in io.lines(dir .. "/wrk-" .. index .. ".txt") do
    local tab = line:find("\t", 1, true)
    tokens[#tokens + 1] = line:sub(1, tab - 1)
    bodies[#bodies + 1] = line:sub(tab + 1)
  end
  cursor = 0
  answered = 0
  others = 0
  wrk.headers["lang"] = "cn"
  wrk.headers["iv"] = iv
  wrk.headers["app_id"] = app
  wrk.headers["Content-Type"] = "application/json;charset=utf-8"
end
function request()
  cursor = cursor % #bodies + 1
  wrk.headers["Session-Token"] = tokens[cursor]
  return wrk.format("POST", route, nil, bodies[cursor])
end
function response(status, headers, body)
  if status == 200 then answered = answered + 1 else others = others + 1 end
end
function done(summary, latency, requests)
  local a, o = 0, 0
  for _, t in ipairs(threads) do
    a = a + t:get("answered")
    o = o + t:get("others")
  end
  local e = summary.errors
  o = o + e.connect + e.read + e.write + e.timeout
  io.write(string.format("RESULT %d %d %d %.1f %.1f\n", a, o, summary.duration, latency:percentile(50),
    latency:percentile(99)))
end
)LUA";
    }
    std::string cmd = "wrk -t" + std::to_string(perThread.size()) + " -c" + std::to_string(o.connections) + " -d" +
                      std::to_string(o.seconds) + "s --timeout 10s -s " + script.string() + " http://127.0.0.1:" +
                      std::to_string(port) + "/ 2>&1";
    auto cpuNow = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
    };
    std::fflush(stdout);
    const double cpuBefore = cpuNow();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        long a = 0, others = 0, durationUs = 0;
        double p50 = 0, p99 = 0;
        if (std::sscanf(line, "RESULT %ld %ld %ld %lf %lf", &a, &others, &durationUs, &p50, &p99) == 5) {
            out.ran = durationUs > 0;
            out.answered = a;
            out.others = others;
            out.perSecond = durationUs > 0 ? static_cast<double>(a) * 1e6 / static_cast<double>(durationUs) : 0;
            out.p50Us = p50;
            out.p99Us = p99;
        }
    }
    ::pclose(p);
    if (out.answered > 0) out.cpuUsPerAnswer = (cpuNow() - cpuBefore) / static_cast<double>(out.answered);
    return out;
}

inline void printWrk(const char* label, const WrkOutcome& r) {
    std::printf("wrk %-24s %8.0f req/s  p50 %7.0f us  p99 %7.0f us  server CPU %6.1f us/answer  (%ld answered, %ld "
                "other)\n",
                label, r.perSecond, r.p50Us, r.p99Us, r.cpuUsPerAnswer, r.answered, r.others);
}

}  // namespace benchsupport
