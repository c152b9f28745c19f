#include "server/store/SqliteDb.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

namespace server::store {

namespace {

const Dialect kSqlite{"sqlite", "INTEGER PRIMARY KEY", "BLOB"};

StoreErrc classify(int rc) {
    // Only a taken unique key is a race worth re-running; other constraints fail the same way
    // every time.
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return StoreErrc::Conflict;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreErrc::Busy;
    case SQLITE_TOOBIG: return StoreErrc::TooBig;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_PERM: return StoreErrc::Io;
    default: return StoreErrc::Other;
    }
}

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view doing) {
    std::string what = "sqlite: ";
    what += doing;
    what += ": ";
    what += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StoreError(classify(rc), what);
}

class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t i64(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        // The pointer first, then the size: that order keeps the value's bytes as stored.
        const void* data = sqlite3_column_blob(stmt_, column);
        int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* stmt_;
};

}  // namespace

class SqliteDb::Connection final : public Tx {
public:
    Connection(const SqliteOptions& options) {
        int rc = sqlite3_open_v2(options.path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string what = "cannot open database " + options.path + ": " +
                               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw StoreError(StoreErrc::Io, what);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, options.busyTimeoutMs);
        try {
            // journal_mode answers with the mode in force; a file that cannot do WAL says so.
            std::string mode;
            exec("PRAGMA journal_mode=WAL", {}, [&](const Row& r) { mode = r.text(0); });
            if (mode != "wal") throw StoreError(StoreErrc::Io, "database " + options.path + " cannot use WAL (" + mode + ")");
            exec("PRAGMA synchronous=FULL");
            exec("PRAGMA foreign_keys=ON");
            // Pages are read from a map of the file, not copied in by read(): another
            // connection's commit makes a connection read its pages again.
            exec("PRAGMA mmap_size=268435456");
        } catch (...) {
            closeAll();
            throw;
        }
    }
    ~Connection() override { closeAll(); }

    using Tx::exec;
    std::int64_t exec(std::string_view sql, std::span<const Param> params, const RowSink& onRow) override {
        sqlite3_stmt* stmt = prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        int index = 1;
        for (const Param& p : params) {
            int rc = std::visit(
                [&](const auto& v) -> int {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::nullptr_t>) {
                        return sqlite3_bind_null(stmt, index);
                    } else if constexpr (std::is_same_v<V, std::int64_t>) {
                        return sqlite3_bind_int64(stmt, index, v);
                    } else if constexpr (std::is_same_v<V, std::string_view>) {
                        // A null pointer would bind SQL NULL; an empty text is not NULL.
                        return sqlite3_bind_text64(stmt, index, v.data() ? v.data() : "", v.size(), SQLITE_STATIC,
                                                   SQLITE_UTF8);
                    } else {
                        return sqlite3_bind_blob64(stmt, index, v.bytes.data() ? v.bytes.data() : "", v.bytes.size(),
                                                   SQLITE_STATIC);
                    }
                },
                p);
            if (rc != SQLITE_OK) fail(db_, rc, "bind");
            ++index;
        }
        SqliteRow row(stmt);
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                if (onRow) onRow(row);
                continue;
            }
            if (rc == SQLITE_DONE) break;
            fail(db_, rc, "step");
        }
        return sqlite3_changes64(db_);
    }

    void begin(TxMode mode) { exec(mode == TxMode::Write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    void commit() { exec("COMMIT"); }
    void rollback() noexcept {
        if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3_stmt* prepare(std::string_view sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                    &tail);
        if (rc != SQLITE_OK) fail(db_, rc, "prepare");
        if (!stmt) throw StoreError(StoreErrc::Other, "sqlite: empty statement");
        // The key views the statement's own copy of its text, which lives as long as it does.
        statements_.emplace(std::string_view(sqlite3_sql(stmt)), stmt);
        return stmt;
    }

    void closeAll() noexcept {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string_view, sqlite3_stmt*> statements_;
};

SqliteDb::SqliteDb(SqliteOptions options) : options_(std::move(options)) {
    // Memory statistics take one process-wide mutex on every allocation: with many workers
    // that lock is the bottleneck. Settable only before the library starts (MISUSE after: a
    // process that used SQLite already keeps its setting).
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    if (options_.poolSize < 1) options_.poolSize = 1;
    // Opening one connection at once reports a bad path or file now, not on the first request.
    release(acquire());
}

SqliteDb::~SqliteDb() = default;

const Dialect& SqliteDb::dialect() const { return kSqlite; }

std::unique_ptr<SqliteDb::Connection> SqliteDb::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return conn;
        }
        if (open_ < options_.poolSize) {
            ++open_;
            lock.unlock();
            try {
                return std::make_unique<Connection>(options_);
            } catch (...) {
                lock.lock();
                --open_;
                freed_.notify_one();
                throw;
            }
        }
        freed_.wait(lock);
    }
}

void SqliteDb::release(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(conn));
    freed_.notify_one();
}

void SqliteDb::transact(TxMode mode, const std::function<void(Tx&)>& fn) {
    struct Lease {
        SqliteDb& db;
        std::unique_ptr<Connection> conn;
        ~Lease() {
            if (conn) db.release(std::move(conn));
        }
    };
    Lease lease{*this, nullptr};
    std::unique_lock<std::mutex> gate(writeGate_, std::defer_lock);
    Connection* active = nullptr;
    if (mode == TxMode::Write) {
        gate.lock();
        if (!writer_) writer_ = std::make_unique<Connection>(options_);
        active = writer_.get();
    } else {
        lease.conn = acquire();
        active = lease.conn.get();
    }
    Connection& conn = *active;

    constexpr int kAttempts = 8;
    thread_local std::minstd_rand jitter{std::random_device{}()};
    for (int attempt = 1;; ++attempt) {
        bool retry = false;
        try {
            conn.begin(mode);
            fn(conn);
            conn.commit();
            return;
        } catch (const StoreError& e) {
            conn.rollback();
            if (!e.retryable() || attempt >= kAttempts) throw;
            retry = true;
        } catch (const RetryTransaction&) {
            conn.rollback();
            if (attempt >= kAttempts) throw StoreError(StoreErrc::Busy, "transaction kept conflicting; gave up");
            retry = true;
        } catch (...) {
            conn.rollback();
            throw;
        }
        if (retry) {
            // The busy time-out already waited for the lock; this only spreads re-runs apart.
            std::this_thread::sleep_for(std::chrono::microseconds(100 * attempt + jitter() % 500));
        }
    }
}

}  // namespace server::store
