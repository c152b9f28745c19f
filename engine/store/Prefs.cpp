#include "engine/store/Prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "prefs";

// A lock held by a second copy of the game should not stall this one for long.
constexpr int kBusyTimeoutMs = 2000;

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
const char* nonNull(std::string_view text) { return text.data() ? text.data() : ""; }

int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, nonNull(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string_view typeName(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER: return "int";
    case SQLITE_FLOAT: return "float";
    case SQLITE_TEXT: return "string";
    case SQLITE_BLOB: return "blob";
    default: return "null";
    }
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::string quoted(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out.append("'").append(key).append("'");
    return out;
}

// Leaves the statement reset whichever way a read returns, so no read transaction stays open
// (an open one would keep the WAL from being checkpointed).
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~ResetOnExit() { sqlite3_reset(stmt_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* stmt_;
};

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) Log::error(kTag, "cannot create " + file_.parent_path().string() + ": " + ec.message());

    OpenResult result = open();
    if (result == OpenResult::Corrupt) {
        moveAside();
        result = open();
    }
    if (result != OpenResult::Ok) {
        Log::error(kTag, "no preferences storage at " + file_.string() + "; values will not be kept");
    }
}

Prefs::~Prefs() { close(); }

Prefs::OpenResult Prefs::open() {
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string step = "open";
    auto fail = [&](int code) {
        std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        Log::error(kTag, step + " " + file_.string() + ": " + detail);
        close();
        return isCorruption(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // Closing would otherwise checkpoint the WAL into the main file: a damaged file must be moved
    // aside exactly as found, journal included. Switched back on once the file checks out.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    step = "journal mode of";
    sqlite3_stmt* pragma = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &pragma, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(pragma);
    if (rc == SQLITE_ROW) {
        auto mode = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
        // Some file systems cannot share WAL memory; a rollback journal with FULL sync is still
        // durable, only slower, so this is worth a warning and not a failure.
        if (!mode || std::string_view(mode) != "wal") {
            Log::warn(kTag, "WAL unavailable for " + file_.string() + ", journal mode " + (mode ? mode : "?"));
        }
        rc = SQLITE_OK;
    }
    sqlite3_finalize(pragma);
    if (rc != SQLITE_OK) return fail(rc);

    step = "synchronous mode of";
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    // A damaged page may sit in a table no read touches yet; finding it now lets us move the file
    // aside before the game writes money into a broken store.
    step = "check of";
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        auto verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        rc = verdict && std::string_view(verdict) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        if (rc != SQLITE_OK) {
            Log::error(kTag, "check of " + file_.string() + ": " + (verdict ? verdict : "no verdict"));
        }
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) {
        close();
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }

    step = "schema of";
    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
                      " WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    step = "statements for";
    struct Statement {
        const char* sql;
        sqlite3_stmt** slot;
    };
    const Statement statements[] = {
        {"SELECT value FROM prefs WHERE key = ?1", &select_},
        {"INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", &upsert_},
        {"DELETE FROM prefs WHERE key = ?1", &delete_},
        {"DELETE FROM prefs", &deleteAll_},
    };
    for (const Statement& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
}

void Prefs::close() {
    cache_.clear();
    for (sqlite3_stmt** slot : {&select_, &upsert_, &delete_, &deleteAll_}) {
        sqlite3_finalize(*slot);
        *slot = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

void Prefs::moveAside() {
    const std::string base = file_.string() + ".corrupt-" + utcStamp();
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);

    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        Log::error(kTag, "cannot move damaged " + file_.string() + " aside: " + ec.message());
        return;
    }
    // The journal files belong to the damaged file: left behind, SQLite would replay them into
    // the fresh one. Kept next to it so the pair can still be opened when investigating.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path companion = file_.string() + suffix;
        if (std::filesystem::exists(companion, ec)) std::filesystem::rename(companion, aside + suffix, ec);
        if (ec) Log::error(kTag, "cannot move " + companion.string() + " aside: " + ec.message());
    }
    Log::error(kTag, "damaged " + file_.string() + " moved aside to " + aside + "; starting empty");
}

bool Prefs::runWrite(sqlite3_stmt* stmt, std::string_view what, const std::string_view* key) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        std::string subject(what);
        if (key) subject.append(" ").append(quoted(*key));
        Log::error(kTag, subject + " failed: " + sqlite3_errmsg(db_));
    }
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

int Prefs::lookUp(std::string_view key) const {
    bindText(select_, 1, key);
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) return sqlite3_column_type(select_, 0);
    if (rc != SQLITE_DONE) Log::error(kTag, "read " + quoted(key) + " failed: " + sqlite3_errmsg(db_));
    return 0;
}

bool Prefs::typeMatches(std::string_view key, int stored, int wanted, std::string_view wantedName) const {
    if (stored == wanted) return true;
    Log::warn(kTag, quoted(key) + " holds a " + std::string(typeName(stored)) + ", read as " +
                        std::string(wantedName) + "; using the default");
    return false;
}

bool Prefs::setInt(std::string_view key, std::int64_t value) {
    if (!db_) return false;
    bindText(upsert_, 1, key);
    sqlite3_bind_int64(upsert_, 2, value);
    if (!runWrite(upsert_, "write", &key)) {
        forget(key);
        return false;
    }
    remember(key, {SQLITE_INTEGER, value, 0, {}});
    return true;
}

bool Prefs::setFloat(std::string_view key, double value) {
    if (!db_) return false;
    // SQLite turns NaN into NULL, which would read back as a different type.
    if (std::isnan(value)) {
        Log::warn(kTag, "refusing to store NaN under " + quoted(key));
        return false;
    }
    bindText(upsert_, 1, key);
    sqlite3_bind_double(upsert_, 2, value);
    if (!runWrite(upsert_, "write", &key)) {
        forget(key);
        return false;
    }
    remember(key, {SQLITE_FLOAT, 0, value, {}});
    return true;
}

bool Prefs::setString(std::string_view key, std::string_view value) {
    if (!db_) return false;
    bindText(upsert_, 1, key);
    bindText(upsert_, 2, value);
    if (!runWrite(upsert_, "write", &key)) {
        forget(key);
        return false;
    }
    remember(key, {SQLITE_TEXT, 0, 0, std::string(value)});
    return true;
}

std::int64_t Prefs::getInt(std::string_view key, std::int64_t fallback) const {
    if (!db_) return fallback;
    const Cached* c = cached(key);
    if (!c || c->type == 0 || !typeMatches(key, c->type, SQLITE_INTEGER, "int")) return fallback;
    return c->i;
}

double Prefs::getFloat(std::string_view key, double fallback) const {
    if (!db_) return fallback;
    const Cached* c = cached(key);
    if (!c || c->type == 0 || !typeMatches(key, c->type, SQLITE_FLOAT, "float")) return fallback;
    return c->f;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    if (!db_) return std::string(fallback);
    const Cached* c = cached(key);
    if (!c || c->type == 0 || !typeMatches(key, c->type, SQLITE_TEXT, "string")) return std::string(fallback);
    return c->s;
}

bool Prefs::hasKey(std::string_view key) const {
    if (!db_) return false;
    const Cached* c = cached(key);
    return c && c->type != 0;
}

bool Prefs::deleteKey(std::string_view key) {
    if (!db_) return false;
    bindText(delete_, 1, key);
    if (!runWrite(delete_, "delete", &key)) {
        forget(key);
        return false;
    }
    remember(key, {});
    return true;
}

bool Prefs::deleteAll() {
    if (!db_) return false;
    cache_.clear();
    return runWrite(deleteAll_, "delete all", nullptr);
}

const Prefs::Cached* Prefs::cached(std::string_view key) const {
    if (auto it = cache_.find(key); it != cache_.end()) return &it->second;
    ResetOnExit reset(select_);
    int type = lookUp(key);
    Cached c;
    c.type = type;
    switch (type) {
    case 0: break;
    case SQLITE_INTEGER: c.i = sqlite3_column_int64(select_, 0); break;
    case SQLITE_FLOAT: c.f = sqlite3_column_double(select_, 0); break;
    case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        c.s.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
        break;
    }
    default: break;  // another type: kept so reads report the mismatch
    }
    return &cache_.insert_or_assign(std::string(key), std::move(c)).first->second;
}

void Prefs::remember(std::string_view key, Cached value) {
    if (auto it = cache_.find(key); it != cache_.end()) {
        it->second = std::move(value);
    } else {
        cache_.emplace(std::string(key), std::move(value));
    }
}

void Prefs::forget(std::string_view key) {
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
}

}  // namespace engine
