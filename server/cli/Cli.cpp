/*
 * Turns the command line into one of five jobs: serving the game API, or reading or changing
 * configuration, wallets, users and withdrawals directly in the database. run parses the arguments
 * into Args and picks the job from the first bare word; with no word it serves. The jobs share
 * openRuntime, which loads the settings, opens the store and seeds the configuration before a
 * service is used. Serving builds the cash-out side first, because the runtime needs its verifier,
 * and then attaches the cash-out side to the opened store. Bad usage returns 2, a failed operation
 * 1.
 */
#include "server/cli/Cli.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "protocol/Decimal.h"
#include "server/cli/CashOut.h"
#include "server/cli/InviteSettings.h"
#include "server/cli/RewardSettings.h"
#include "server/cli/ServerSettings.h"
#include "server/http/GameServer.h"
#include "server/http/RewardRoutes.h"
#include "server/http/ShareRoutes.h"
#include "server/service/Seeds.h"
#include "server/service/Services.h"
#include "server/service/Tokens.h"
#include "server/store/OpenDb.h"
#include "server/store/SqliteDb.h"

namespace server::cli {

namespace {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

// The flags map is keyed by the full name with its dashes, such as "--port". The words keep their
// order, so words[0] is the command.
struct Args {
    std::map<std::string, std::string> flags;
    std::vector<std::string> words;
    bool help = false;
};

// Each flag here takes a value. A name that is neither here nor a help flag is refused, so a new
// flag must be added before flag() can find it.
const std::vector<std::string> kValueFlags{"--port", "--bind", "--data-dir", "--settings", "--log", "--ref",
                                            "--wx-port", "--db"};

// Accepts "--port 80" and "--port=80" alike, and flags may stand before, between or after the
// words. A repeated flag keeps its last value. Only a leading "--" marks a flag, so a lone "-"
// stays a word, which config set needs for standard input.
bool parseArgs(const std::vector<std::string>& args, Args& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a.rfind("--", 0) == 0) {
            std::string name = a, value;
            bool inline_ = false;
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inline_ = true;
            }
            if (std::find(kValueFlags.begin(), kValueFlags.end(), name) == kValueFlags.end()) {
                error = "unknown flag " + name;
                return false;
            }
            // inline_ and not an empty value decides this, so "--ref=" is a given but empty value
            // and doesn't swallow the next argument.
            if (!inline_) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like, and the index moves past it
                // so that it isn't parsed again.
                value = args[++i];
            }
            out.flags[name] = value;
        } else {
            out.words.push_back(a);
        }
    }
    return true;
}

// The fallback stands in only for a flag that is absent; one given with an empty value returns the
// empty text.
std::string flag(const Args& a, const std::string& name, const std::string& fallback = "") {
    auto it = a.flags.find(name);
    return it == a.flags.end() ? fallback : it->second;
}

// An environment variable that is set but empty counts as unset. Without either variable the
// directory is relative to the working directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/shoplink-server";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/shoplink-server";
    return "shoplink-server-data";
}

// The whole text must be the number: "12x" stops before the end and is refused, as are "+5", zero,
// negatives and values too large for 64 bits.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

// A positive amount of yuan with at most eight decimals, exactly.
std::optional<Decimal> parseAmount(const std::string& text) {
    // Counts the characters after the dot before parsing, so excess digits are refused and not
    // rounded: "1.123456789" has 11 - 1 - 1 = 9 of them, over the limit.
    auto dot = text.find('.');
    if (dot != std::string::npos && text.size() - dot - 1 > static_cast<std::size_t>(Decimal::kPlaces))
        return std::nullopt;
    auto d = Decimal::parse(text);
    // Refuses zero and negatives, so in walletCommand the sign of a change comes only from the
    // word credit or debit.
    if (!d || *d <= Decimal()) return std::nullopt;
    return d;
}

// Engine log lines from the server go to stderr, at most a few dozen a second: a client that
// makes every request log a warning cannot fill the disk.
void installLogSink() {
    struct Limiter {
        std::mutex mutex;
        std::chrono::steady_clock::time_point window{};
        int lines = 0;
        long dropped = 0;
    };
    // Static because the sink stays installed after this function returns. The mutex is needed
    // because several threads may log at once.
    static Limiter limiter;
    engine::Log::setEcho(false);
    engine::Log::setSink([](const engine::LogRecord& r) {
        std::lock_guard lock(limiter.mutex);
        auto now = std::chrono::steady_clock::now();
        // A window starts with the first line that arrives a second or more after the last one
        // began. With 120 lines in one window, 50 are printed and 70 counted, and the 70 are
        // reported when a line opens the next window.
        if (now - limiter.window >= std::chrono::seconds(1)) {
            if (limiter.dropped > 0) std::cerr << "server>>>>" << limiter.dropped << " log lines dropped\n";
            limiter.window = now;
            limiter.lines = 0;
            limiter.dropped = 0;
        }
        if (++limiter.lines > 50) {
            ++limiter.dropped;
            return;
        }
        std::cerr << r.line << '\n';
    });
}

// The order of the members matters: services is built on references to the store and the clock,
// and being declared last it is destroyed first.
struct Runtime {
    ServerSettings settings;
    service::SystemClock clock;
    std::unique_ptr<store::Store> store;
    std::unique_ptr<service::Services> services;
};

// An explicit --settings wins and isn't checked for existence here, so a mistyped path reaches the
// reader. The file in the data directory counts only when it exists; otherwise the result is
// empty, which the readers take as "use the defaults".
std::string settingsPathOf(const Args& a) {
    std::string dataDir = flag(a, "--data-dir", defaultDataDir());
    std::string settingsPath = flag(a, "--settings");
    if (settingsPath.empty() && fs::exists(fs::path(dataDir) / "settings.json"))
        settingsPath = (fs::path(dataDir) / "settings.json").string();
    return settingsPath;
}

// Returns null after writing the reason to err, so callers only have to return 1. needApps is set
// for serving, while the commands can work on the database without configured apps. A null
// verifier selects the Services constructor that takes none.
std::unique_ptr<Runtime> openRuntime(const Args& a, std::ostream& err, bool needApps,
                                     std::unique_ptr<service::OpenIdVerifier> verifier = nullptr) {
    auto rt = std::make_unique<Runtime>();
    std::string dataDir = flag(a, "--data-dir", defaultDataDir());
    std::string settingsPath = settingsPathOf(a);
    if (!settingsPath.empty()) {
        SettingsResult loaded = loadSettings(settingsPath);
        for (const auto& w : loaded.warnings) err << "warning: " << w << "\n";
        if (!loaded.settings) {
            err << "error: " << loaded.error << "\n";
            return nullptr;
        }
        rt->settings = std::move(*loaded.settings);
    }
    if (needApps && rt->settings.apps.empty()) {
        err << "error: no apps configured: give --settings with servers.test and/or servers.release\n";
        return nullptr;
    }
    // The directory must exist before openDb, since the default SQLite file lies in it.
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        err << "error: cannot create data directory " << dataDir << ": " << ec.message() << "\n";
        return nullptr;
    }
    // Replaces the rights even on a directory that already existed, leaving it open to its owner
    // alone.
    fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace, ec);
    try {
        // Zero or less means "derive it": two connections more than there are request workers, so
        // 8 workers give 10.
        int connections = rt->settings.storeConnections > 0 ? rt->settings.storeConnections
                                                            : rt->settings.limits.workers + 2;
        // The environment keeps a password out of the process list.
        const char* dbEnv = std::getenv("SHOPLINK_DB");
        // An explicit --db goes before SHOPLINK_DB, and with neither the URL is empty and the
        // SQLite path beside it is what remains to be opened.
        store::OpenOptions db{flag(a, "--db", dbEnv ? dbEnv : ""), (fs::path(dataDir) / "server.db").string(), rt->settings.busyTimeoutMs,
                              connections, ""};
        rt->store = std::make_unique<store::Store>(store::openDb(db, rt->clock.now()));
    } catch (const store::StoreError& e) {
        err << "error: " << e.what() << "\n";
        return nullptr;
    }
    rt->services = verifier ? std::make_unique<service::Services>(*rt->store, rt->clock, rt->settings.service,
                                                                  std::move(verifier))
                            : std::make_unique<service::Services>(*rt->store, rt->clock, rt->settings.service);
    // Runs on each start and for each command that opens the database, so the configuration is
    // seeded before a caller reads or sets a key.
    auto seeded = rt->services->config.seed(service::shippedSeeds());
    if (!seeded.ok()) {
        err << "error: " << seeded.status.message << "\n";
        return nullptr;
    }
    return rt;
}

int fail(std::ostream& err, const service::Status& s) {
    err << "error: " << s.message << "\n";
    return 1;
}

// Runs until SIGINT or SIGTERM. Settings and ports are checked before the database is opened, and
// the listener starts only after the routes are collected in config. Locals are declared so that
// the services outlive the server that refers to them.
int serve(const Args& a, std::ostream& out, std::ostream& err) {
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees
    // the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    installLogSink();

    std::string cashError;
    auto cashSettings = readCashOutSettings(settingsPathOf(a), cashError);
    if (!cashSettings) {
        err << "error: " << cashError << "\n";
        return 1;
    }
    // Stays -1 when the flag is absent, which tells CashOut::create that no port was asked for; a
    // given value must be 0 to 65535, so it can't be mistaken for that.
    int wxPort = -1;
    if (std::string wx = flag(a, "--wx-port"); !wx.empty()) {
        auto [wxEnd, wxEc] = std::from_chars(wx.data(), wx.data() + wx.size(), wxPort);
        if (wxEc != std::errc() || wxEnd != wx.data() + wx.size() || wxPort < 0 || wxPort > 65535) {
            err << "error: --wx-port must be 0 to 65535\n";
            return 2;
        }
    }
    std::string port = flag(a, "--port", "8080");
    int portNumber = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
    if (ec != std::errc() || end != port.data() + port.size() || portNumber < 0 || portNumber > 65535) {
        err << "error: --port must be 0 to 65535\n";
        return 2;
    }
    // The name comes from the requested port, because the bound one isn't known until the server
    // has started.
    if (!cashSettings->workerNamed) cashSettings->options.workerName = workerNameFor(portNumber);
    auto cash = CashOut::create(*cashSettings, wxPort, /*needStandIns=*/true, err);
    if (!cash) return 1;
    // The verifier comes from the cash-out side, so that side is created before the store is open
    // and gets the store through attach afterwards.
    auto rt = openRuntime(a, err, /*needApps=*/true, cash->verifier());
    if (!rt) return 1;
    cash->attach(*rt->store, rt->clock, rt->services->options());
    http::HttpConfig config;
    config.bindAddress = flag(a, "--bind", "127.0.0.1");
    config.port = portNumber;
    config.limits = rt->settings.limits;
    config.apps = rt->settings.apps;
    // Capturing by reference works because cash lives in this function's scope and the server is
    // destroyed earlier, at the end of the try block. The same holds for rewards and invites
    // below.
    config.extraRoutes.push_back([&cash](httplib::Server& s, const http::Api& api) { cash->installRoutes(s, api); });
    std::string rewardError;
    auto rewardOptions = readRewardSettings(settingsPathOf(a), rewardError);
    if (!rewardOptions) {
        err << "error: " << rewardError << "\n";
        return 1;
    }
    service::Rewards rewards(*rt->store, rt->clock, rt->services->options(), std::move(*rewardOptions));
    config.extraRoutes.push_back(
        [&rewards](httplib::Server& s, const http::Api& api) { http::installRewardRoutes(s, api, rewards); });
    std::string inviteError;
    auto inviteOptions = readInviteSettings(settingsPathOf(a), inviteError);
    if (!inviteOptions) {
        err << "error: " << inviteError << "\n";
        return 1;
    }
    service::Invites invites(*rt->store, rt->clock, rt->services->options(), std::move(*inviteOptions));
    config.extraRoutes.push_back(
        [&invites](httplib::Server& s, const http::Api& api) { http::installShareRoutes(s, api, invites); });

    int logFd = 2;
    std::string logPath = flag(a, "--log");
    // Without --log, or with "-", the request log stays on descriptor 2, the standard error
    // stream.
    if (!logPath.empty() && logPath != "-") {
        // Append mode keeps earlier entries across restarts, and a newly created file is readable
        // and writable by its owner only.
        logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (logFd < 0) {
            err << "error: cannot open log file " << logPath << "\n";
            return 1;
        }
    }
    http::RequestLog log(logFd);
    try {
        // Declared inside the try block, so the server is gone before the log is flushed and its
        // descriptor closed.
        http::GameServer server(*rt->services, config, &log);
        int bound = server.start();
        // Prints the port that start returned, so with --port 0 the real one is shown. The endl
        // flushes it at once for a program waiting on this line.
        out << "listening on " << config.bindAddress << ":" << bound << std::endl;
        if (cash->standInPort() > 0) out << "wechat stand-ins on 127.0.0.1:" << cash->standInPort() << std::endl;
        cash->startWorker();
        int sig = 0;
        // The main thread sleeps here until a stop signal arrives. It relies on the mask set at
        // the top: without it the signal would take its default action and end the process with no
        // shutdown.
        sigwait(&stopSignals, &sig);
        // The HTTP server stops first, so the cash-out side its routes use is still there while it
        // shuts down.
        server.stop();
        cash->stop();
    } catch (const std::exception& e) {
        err << "error: " << e.what() << "\n";
        // Descriptor 2 belongs to the whole process, so only a file opened here is closed.
        if (logFd != 2) ::close(logFd);
        return 1;
    }
    log.flush();
    if (logFd != 2) ::close(logFd);
    return 0;
}

int withdrawalsCli(const Args& a, std::ostream& out, std::ostream& err) {
    std::string error;
    auto settings = readCashOutSettings(settingsPathOf(a), error);
    if (!settings) {
        err << "error: " << error << "\n";
        return 1;
    }
    // No port is listened on here, so port 0 yields a name made from the process id, distinct from
    // that of a server running on the same database.
    if (!settings->workerNamed) settings->options.workerName = workerNameFor(0);
    auto cash = CashOut::create(*settings, -1, /*needStandIns=*/false, err);
    if (!cash) return 1;
    auto rt = openRuntime(a, err, false);
    if (!rt) return 1;
    cash->attach(*rt->store, rt->clock, rt->services->options());
    return withdrawalsCommand(a.words, *cash, out, err);
}

// The words include the command itself, so "config get KEY" counts three and "config set KEY FILE"
// four.
int configCommand(const Args& a, std::istream& in, std::ostream& out, std::ostream& err) {
    const auto& w = a.words;
    if (w.size() == 3 && w[1] == "get") {
        auto rt = openRuntime(a, err, false);
        if (!rt) return 1;
        auto value = rt->services->config.get(w[2]);
        if (!value.ok()) return fail(err, value.status);
        out << value.value << "\n";
        return 0;
    }
    if (w.size() == 4 && w[1] == "set") {
        std::string text;
        // The new text is read in full before the database is opened, so an unreadable file fails
        // without touching it.
        if (w[3] == "-") {
            std::ostringstream s;
            s << in.rdbuf();
            text = s.str();
        } else {
            std::ifstream file(w[3], std::ios::binary);
            if (!file) {
                err << "error: cannot read " << w[3] << "\n";
                return 1;
            }
            std::ostringstream s;
            s << file.rdbuf();
            text = s.str();
        }
        auto rt = openRuntime(a, err, false);
        if (!rt) return 1;
        if (service::Status s = rt->services->config.set(w[2], text); !s.ok()) return fail(err, s);
        out << "stored configuration " << w[2] << "\n";
        return 0;
    }
    err << "usage: config get KEY | config set KEY FILE|-\n";
    return 2;
}

// The arguments are checked before the database is opened, and bad ones return 2. Credit and debit
// share one path and differ only in the sign passed to wallet.apply.
int walletCommand(const Args& a, std::ostream& out, std::ostream& err) {
    const auto& w = a.words;
    if (w.size() != 5 || (w[1] != "credit" && w[1] != "debit")) {
        err << "usage: wallet credit|debit ID AMOUNT REASON [--ref REF]\n";
        return 2;
    }
    auto id = parseId(w[2]);
    auto amount = parseAmount(w[3]);
    if (!id || !amount) {
        err << "error: ID must be a user id and AMOUNT a positive number of yuan with at most 8 decimals\n";
        return 2;
    }
    std::string reference = flag(a, "--ref");
    if (reference.empty()) {
        // Each run is its own entry unless the operator names the reference to make a re-run
        // (after a lost answer) apply once.
        reference = "cli:" + service::newSessionToken().substr(0, 16);
    }
    auto rt = openRuntime(a, err, false);
    if (!rt) return 1;
    std::int64_t units = w[1] == "credit" ? amount->units() : -amount->units();
    auto change = rt->services->wallet.apply(*id, units, w[4], reference);
    // A repeated reference is a success: the result carries the duplicate mark, the line begins
    // "already applied", and the exit code is still 0. A script can therefore repeat a command
    // with the same --ref.
    if (!change.ok()) return fail(err, change.status);
    const auto& e = change.value.entry;
    out << (change.value.duplicate ? "already applied: " : "applied: ") << "entry " << e.id << ", user " << e.userId
        << ", amount " << Decimal::fromUnits(e.amount).toString() << ", balance "
        << Decimal::fromUnits(e.balanceAfter).toString() << ", reason " << e.reason << ", reference " << e.reference
        << "\n";
    return 0;
}

// Block and unblock write one flag and finish; show only gathers and prints.
int userCommand(const Args& a, std::ostream& out, std::ostream& err) {
    const auto& w = a.words;
    if (w.size() != 3 || (w[1] != "show" && w[1] != "block" && w[1] != "unblock")) {
        err << "usage: user show|block|unblock ID\n";
        return 2;
    }
    auto id = parseId(w[2]);
    if (!id) {
        err << "error: ID must be a user id\n";
        return 2;
    }
    auto rt = openRuntime(a, err, false);
    if (!rt) return 1;
    if (w[1] != "show") {
        if (service::Status s = rt->services->accounts.setBlocked(*id, w[1] == "block"); !s.ok()) return fail(err, s);
        out << "user " << *id << (w[1] == "block" ? " blocked (is_black 2)" : " unblocked (is_black 1)") << "\n";
        return 0;
    }
    auto account = rt->services->accounts.show(*id);
    if (!account.ok()) return fail(err, account.status);
    // The entries and the sum are fetched and checked before anything is printed, so a failure
    // leaves no partial JSON on out. The ledger sum is printed along with the stored balance so
    // that the two can be compared.
    auto entries = rt->services->wallet.recent(*id, 10);
    auto sum = rt->services->wallet.ledgerSum(*id);
    if (!entries.ok()) return fail(err, entries.status);
    if (!sum.ok()) return fail(err, sum.status);
    OrderedJson j;
    j["user"] = protocol::toJson(http::loginRecord(account.value));
    j["balance"] = Decimal::fromUnits(account.value.wallet.balance).toString();
    j["total_credited"] = Decimal::fromUnits(account.value.wallet.totalCredited).toString();
    j["ledger_sum"] = Decimal::fromUnits(sum.value).toString();
    OrderedJson list = OrderedJson::array();
    for (const auto& e : entries.value) {
        OrderedJson row;
        row["id"] = e.id;
        row["amount"] = Decimal::fromUnits(e.amount).toString();
        row["balance_after"] = Decimal::fromUnits(e.balanceAfter).toString();
        row["reason"] = e.reason;
        row["reference"] = e.reference;
        row["created_at"] = e.createdAt;
        list.push_back(std::move(row));
    }
    j["last_entries"] = std::move(list);
    // With the replace handler, bytes that aren't valid UTF-8, perhaps in a reason given on the
    // command line, become replacement characters; the default handler would throw.
    out << j.dump(2, ' ', false, OrderedJson::error_handler_t::replace) << "\n";
    return 0;
}

}  // namespace

std::string usage() {
    return "usage: shoplink-server [flags]                      serve the game API\n"
           "       shoplink-server [flags] config get KEY\n"
           "       shoplink-server [flags] config set KEY FILE|-  (checked against the key's record)\n"
           "       shoplink-server [flags] wallet credit ID AMOUNT REASON [--ref REF]\n"
           "       shoplink-server [flags] wallet debit ID AMOUNT REASON [--ref REF]\n"
           "       shoplink-server [flags] user show ID\n"
           "       shoplink-server [flags] user block ID | user unblock ID\n"
           "       shoplink-server [flags] withdrawals list [open|paid|refused|all]\n"
           "       shoplink-server [flags] withdrawals approve ID | withdrawals reject ID\n"
           "       shoplink-server [flags] withdrawals work   (the payout worker alone)\n"
           "flags:\n"
           "  --port N         port to listen on (default 8080; 0 = any free port, printed first)\n"
           "  --bind ADDR      address to listen on (default 127.0.0.1)\n"
           "  --data-dir DIR   database directory (default $XDG_DATA_HOME/shoplink-server)\n"
           "  --db URL         postgresql://... to share one PostgreSQL database between server\n"
           "                   processes (default $SHOPLINK_DB; password: PGPASSFILE or PGPASSWORD);\n"
           "                   without either, SQLite in DIR\n"
           "  --settings FILE  apps, keys and limits (default DIR/settings.json when present)\n"
           "  --log FILE       request log, one JSON line per request (default stderr)\n"
           "  --wx-port N      port of the WeChat stand-ins (default any free port, printed)\n"
           "  --ref REF        wallet: the entry's reference; a repeated REF applies once\n"
           "  --help           this text\n";
}

// The streams are passed in, so a caller can supply its own input and capture the output.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Args a;
    std::string error;
    if (!parseArgs(args, a, error)) {
        err << "error: " << error << "\n" << usage();
        return 2;
    }
    // Help goes before any command, so "wallet credit 7 5 gift --help" prints the text and changes
    // nothing.
    if (a.help) {
        out << usage();
        return 0;
    }
    if (a.words.empty()) return serve(a, out, err);
    const std::string& command = a.words[0];
    if (command == "config") return configCommand(a, in, out, err);
    if (command == "wallet") return walletCommand(a, out, err);
    if (command == "user") return userCommand(a, out, err);
    if (command == "withdrawals") return withdrawalsCli(a, out, err);
    err << "error: unknown command " << command << "\n" << usage();
    return 2;
}

}  // namespace server::cli
