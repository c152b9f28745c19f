#pragma once
// What the server's test programs share: a throw-away directory, the real server (SQLite file,
// services on a manual clock, HTTP on an ephemeral loopback port) and a client that speaks the
// envelope the way the game does.
//
// With SHOPLINK_TEST_PG set to a PostgreSQL URL (CTest's second registration of every server
// test program sets it to the throw-away cluster's), the stores this kit opens live in that
// database instead, one schema per test directory: the same tests, the other backend.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "protocol/AccountRecords.h"
#include "protocol/Envelope.h"
#include "protocol/Fields.h"
#include "protocol/Wire.h"
#include "server/http/GameServer.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
#include "server/store/OpenDb.h"
#include "server/store/SqliteDb.h"
#ifdef SHOPLINK_HAVE_POSTGRESQL
#include "server/store/PgDb.h"
#endif

namespace srvtest {

namespace svc = server::service;
namespace st = server::store;
namespace sh = server::http;
namespace wire = protocol::wire;

// A writing child reports each write that returned as one line on a pipe (shorter than
// PIPE_BUF, so each arrives whole). Reads `count` of them into `acknowledged`, then kills the
// child with SIGKILL mid-write and reaps it.
inline void readAcknowledgedThenKill(int fd, pid_t child, std::size_t count, std::vector<std::string>& acknowledged) {
    std::string pending;
    char buffer[512];
    while (acknowledged.size() < count) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the writing process ended early";
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            acknowledged.push_back(pending.substr(0, nl + 1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fd);
    ASSERT_TRUE(WIFSIGNALED(status));
}
using Json = nlohmann::json;

constexpr std::int64_t kYuan = 100'000'000;
constexpr std::int64_t kTestApp = 101;
constexpr std::int64_t kReleaseApp = 201;
constexpr const char* kTestKey = "k3y-for-tests-16";
constexpr const char* kReleaseKey = "release-key-for-the-tests-32-chr";
constexpr const char* kIv = "8765432109876543";
// 2024-03-07 12:00 in UTC+8 (04:00 UTC).
constexpr std::int64_t kStart = 1709784000;

// The PostgreSQL database this run's stores live in, or "" for SQLite files.
inline std::string pgUrl() {
    const char* url = std::getenv("SHOPLINK_TEST_PG");
    return url ? url : "";
}

// One schema per test directory: the same directory opened again (a restart) finds its data.
inline std::string pgSchemaOf(const std::filesystem::path& dir) {
    // Lower case: a server process names it unquoted in its search path.
    std::string name = "t_" + dir.filename().string() + "_" + std::to_string(::getpid());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm/srvtestXXXXXX" : "/tmp/srvtestXXXXXX";
        char* made = ::mkdtemp(base.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path = made;
    }
    ~TempDir() {
#ifdef SHOPLINK_HAVE_POSTGRESQL
        if (std::string url = pgUrl(); !url.empty()) {
            try {
                st::dropPgSchema(url, pgSchemaOf(path));
            } catch (const std::exception&) {
                // The cluster goes at the end of the run anyway.
            }
            // The next test's programs must not find this directory's schema.
            const char* own = std::getenv("SHOPLINK_DB");
            if (own && std::string_view(own).ends_with(pgSchemaOf(path))) ::unsetenv("SHOPLINK_DB");
        }
#endif
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::vector<sh::AppCredentials> testApps() {
    return {{"test", kTestApp, kTestKey, kIv, {2}}, {"release", kReleaseApp, kReleaseKey, kIv, {}}};
}

inline std::unique_ptr<st::Store> openStore(const std::filesystem::path& dir, int pool = 8, bool migrate = true) {
    std::unique_ptr<st::Db> db;
#ifdef SHOPLINK_HAVE_POSTGRESQL
    // A directory with a SQLite file of its own was written by a test that opened the file
    // directly: it reopens that file.
    if (std::string url = pgUrl(); !url.empty() && !std::filesystem::exists(dir / "server.db")) {
        db = std::make_unique<st::PgDb>(st::PgOptions{url, pool, pgSchemaOf(dir)});
        if (migrate) st::migrateShared(*db, kStart);
        // The server program this test runs on the directory (in process or as a child) finds
        // the same schema. Set before the test starts threads of its own.
        std::string own = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
                          pgSchemaOf(dir);
        ::setenv("SHOPLINK_DB", own.c_str(), 1);
        return std::make_unique<st::Store>(std::move(db));
    }
#endif
    db = std::make_unique<st::SqliteDb>(st::SqliteOptions{(dir / "server.db").string(), 5000, pool});
    if (migrate) st::migrate(*db, kStart);
    return std::make_unique<st::Store>(std::move(db));
}

// The server's services over a fresh database (or one already in `existing`), with the
// shipped configuration.
struct ServiceRig {
    std::unique_ptr<TempDir> owned;
    std::filesystem::path dir;
    svc::ManualClock clock{kStart};
    std::unique_ptr<st::Store> store;
    std::unique_ptr<svc::Services> services;

    explicit ServiceRig(svc::ServiceOptions options = {}, int pool = 8)
        : owned(std::make_unique<TempDir>()), dir(owned->path) {
        open(std::move(options), pool);
    }
    explicit ServiceRig(const std::filesystem::path& existing, svc::ServiceOptions options = {}) : dir(existing) {
        open(std::move(options), 8);
    }

    void open(svc::ServiceOptions options, int pool) {
        store = openStore(dir, pool);
        services = std::make_unique<svc::Services>(*store, clock, std::move(options));
        auto seeded = services->config.seed(svc::shippedSeeds());
        if (!seeded.ok()) throw std::runtime_error(seeded.status.message);
    }

    // A device login: the new account's id and session.
    svc::Caller newPlayer(const std::string& device, std::int64_t app = kTestApp) {
        auto out = services->accounts.login(app, {device, "100", "cn", ""});
        if (!out.ok()) throw std::runtime_error(out.status.message);
        tokens.push_back(out.value.sessionToken);
        return svc::Caller{app, tokens.back(), out.value.user.id};
    }
    std::deque<std::string> tokens;  // keeps the callers' views valid
};

// What a decoded answer holds.
struct Answer {
    int status = 0;                 // HTTP status
    std::string body;               // as received
    std::string plain;              // deciphered, when it could be
    std::optional<Json> wrapper;    // the deciphered BaseModel, when it was one
    int code() const { return wrapper ? wrapper->value("code", -1) : -1; }
    std::string msg() const { return wrapper ? wrapper->value("msg", std::string()) : std::string(); }
    const Json& data() const { return wrapper->at("data"); }
};

// A game client: the main client's headers and envelope for one app.
class WireClient {
public:
    WireClient(int port, std::int64_t appId = kTestApp, std::string key = kTestKey, std::string iv = kIv)
        : http_("127.0.0.1", port), appId_(appId), iv_(iv), envelope_(*protocol::Envelope::make(key, iv)) {
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        http_.set_read_timeout(30, 0);
    }

    httplib::Headers headers(const std::string& token = "") const {
        httplib::Headers h{{std::string(wire::kHeaderLang), std::string(wire::kLangValue)},
                           {std::string(wire::kHeaderIv), iv_},
                           {std::string(wire::kHeaderPackage), "com.shoplink.game"},
                           {std::string(wire::kHeaderAppId), std::to_string(appId_)}};
        if (!token.empty()) h.emplace(std::string(wire::kHeaderSessionToken), token);
        return h;
    }

    Answer decode(const httplib::Result& r) const {
        Answer a;
        if (!r) return a;
        a.status = r->status;
        a.body = r->body;
        if (r->status == 200) {
            auto plain = envelope_.open(r->body);
            if (plain) {
                a.plain = *plain;
                Json j = Json::parse(*plain, nullptr, false);
                if (!j.is_discarded()) a.wrapper = std::move(j);
            }
        }
        return a;
    }

    // POST of a JSON text, enciphered.
    Answer postText(const std::string& path, const std::string& plain, const std::string& token = "") {
        return postRaw(path, *envelope_.seal(plain), headers(token));
    }
    template <class R>
    Answer post(const std::string& path, const R& record, const std::string& token = "") {
        return postText(path, protocol::toText(record), token);
    }
    Answer postRaw(const std::string& path, const std::string& body, const httplib::Headers& h) {
        return decode(http_.Post(path.c_str(), h, body, std::string(wire::kContentTypeValue).c_str()));
    }
    Answer get(const std::string& pathAndQuery, const std::string& token = "") {
        return decode(http_.Get(pathAndQuery.c_str(), headers(token)));
    }
    std::string query(const std::string& key) const {
        return "?en=" + *envelope_.sealQuery(key, "100", std::to_string(appId_));
    }

    struct Session {
        int id = 0;
        std::string token;
        Json record;
    };
    Session login(const std::string& device) {
        protocol::CommLoginRequest r;
        r.app_id = static_cast<int>(appId_);
        r.platform = 0;
        r.device_id = device;
        r.country = "cn";
        r.app_version = "100";
        Answer a = post("/" + std::string(wire::kLogin), r);
        if (a.code() != 0) throw std::runtime_error("login failed: " + a.msg() + " status " + std::to_string(a.status));
        return {a.data().at("ID").get<int>(), a.data().at("session_token").get<std::string>(), a.data()};
    }

    const protocol::Envelope& envelope() const { return envelope_; }
    std::int64_t appId() const { return appId_; }
    httplib::Client& http() { return http_; }

private:
    httplib::Client http_;
    std::int64_t appId_;
    std::string iv_;
    protocol::Envelope envelope_;
};

// The whole server in this process on an ephemeral loopback port.
struct ServerRig : ServiceRig {
    std::mutex logMutex;
    std::vector<std::string> logLines;
    sh::RequestLog log{[this](std::string_view line) {
        std::lock_guard lock(logMutex);
        logLines.emplace_back(line);
    }};
    std::unique_ptr<sh::GameServer> server;
    int port = 0;

    explicit ServerRig(sh::Limits limits = {}, svc::ServiceOptions options = {}) : ServiceRig(std::move(options)) {
        limits.workers = limits.workers > 0 ? limits.workers : 4;
        sh::HttpConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.limits = limits;
        config.apps = testApps();
        server = std::make_unique<sh::GameServer>(*services, config, &log);
        port = server->start();
    }
    ~ServerRig() { server->stop(); }

    std::vector<std::string> lines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }
};

inline std::string path(std::string_view p) { return "/" + std::string(p); }

}  // namespace srvtest
