#include "server/store/SqliteDb.h"

#include <pthread.h>
#include <sqlite3.h>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

#include "server/store/SqliteWalBuffer.h"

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
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 walBufferVfsName());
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
            // The writer copies the log into the file every 8192 pages rather than 1000: a page
            // that many commits changed is copied once, and the writer does the copying.
            exec("PRAGMA wal_autocheckpoint=8192");
            exec("PRAGMA foreign_keys=ON");
            // No memory map: a connection that sees another's commit unmaps the whole file and
            // faults its pages in again, and every unmap stops all of the process's threads.
            exec("PRAGMA mmap_size=0");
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
    // False once SQLite rolled the transaction back by itself (disk full, I/O error).
    bool inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }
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

SqliteDb::~SqliteDb() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    work_.notify_one();
    if (writerThread_.joinable()) writerThread_.join();
}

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

struct SqliteDb::WriteJob {
    const std::function<void(Tx&)>* fn = nullptr;
    std::exception_ptr error;  // set by the writer when the job failed for good
    int runs = 0;
};

// The writes that queued while the writer was busy. Their callers wait on its one word, and
// one wake-up sends them all on at once instead of one after another.
struct SqliteDb::Batch {
    std::vector<WriteJob*> jobs;
    std::atomic<int> done{0};
};

namespace {

constexpr int kAttempts = 8;

void backOff(int attempt) {
    // The busy time-out already waited for the lock; this only spreads re-runs apart.
    thread_local std::minstd_rand jitter{std::random_device{}()};
    std::this_thread::sleep_for(std::chrono::microseconds(100 * attempt + jitter() % 500));
}

// A batch's callers sleep on its word until the writer sets it. Straight to the kernel: the
// library's atomic wait spins and yields first, which on a busy machine burns the processors
// the writer and the other workers need, for waits that last a commit.
void sleepUntilSet(std::atomic<int>& word) {
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    while (word.load(std::memory_order_acquire) == 0)
        ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

void setAndWakeAll(std::atomic<int>& word) {
    word.store(1, std::memory_order_release);
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

std::exception_ptr gaveUp() {
    return std::make_exception_ptr(StoreError(StoreErrc::Busy, "transaction kept conflicting; gave up"));
}

// fn in one transaction on conn, re-run on a retryable failure; throws what it gave up on.
void runTransaction(SqliteDb::Connection& conn, TxMode mode, const std::function<void(Tx&)>& fn, int runsBefore);

}  // namespace

WriteStats SqliteDb::writeStats() const { return {commits_.load(), writes_.load()}; }

std::size_t SqliteDb::queuedWrites() const {
    std::lock_guard lock(queueMutex_);
    return queued_ ? queued_->jobs.size() : 0;
}

void SqliteDb::transact(TxMode mode, const std::function<void(Tx&)>& fn) {
    if (mode == TxMode::Read) {
        struct Lease {
            SqliteDb& db;
            std::unique_ptr<Connection> conn;
            ~Lease() {
                if (conn) db.release(std::move(conn));
            }
        } lease{*this, acquire()};
        runTransaction(*lease.conn, mode, fn, 0);
        return;
    }
    WriteJob job;
    job.fn = &fn;
    bool wakeWriter = false;
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard lock(queueMutex_);
        if (writerThread_.joinable() && std::this_thread::get_id() == writerThread_.get_id())
            throw StoreError(StoreErrc::Other, "sqlite: a write transaction inside a write transaction");
        if (!writerThread_.joinable())
            writerThread_ = std::thread([this] {
                // Named, so a profile of the server tells its serial time from the workers'.
                ::pthread_setname_np(::pthread_self(), "db-writer");
                // Every write of the process waits for this thread: on a busy machine it should
                // not queue behind the workers that feed it. Only a privileged process may raise
                // a thread's priority; elsewhere it stays as it is.
                if (options_.writerNice < 0)
                    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), options_.writerNice);
                writeLoop();
            });
        if (!queued_) queued_ = std::make_shared<Batch>();
        queued_->jobs.push_back(&job);
        batch = queued_;
        wakeWriter = std::exchange(writerIdle_, false);
    }
    if (wakeWriter) work_.notify_one();
    sleepUntilSet(batch->done);
    if (job.error) std::rethrow_exception(job.error);
}

// One thread runs every write of the process, group after group while callers keep coming,
// so no hand-over between threads stalls the queue.
void SqliteDb::writeLoop() {
    for (;;) {
        std::shared_ptr<Batch> batch;
        {
            std::unique_lock lock(queueMutex_);
            while (!queued_ && !stopping_) {
                writerIdle_ = true;
                work_.wait(lock);
            }
            writerIdle_ = false;
            if (!queued_) return;
            batch = std::move(queued_);
        }
        const std::size_t most = static_cast<std::size_t>(std::max(1, options_.maxGroup));
        for (std::size_t at = 0; at < batch->jobs.size(); at += most) {
            std::vector<WriteJob*> group(batch->jobs.begin() + static_cast<std::ptrdiff_t>(at),
                                         batch->jobs.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(batch->jobs.size(), at + most)));
            runGroup(group);
        }
        // From here on a caller may return and free its job; the batch lives on in our hands.
        setAndWakeAll(batch->done);
    }
}

void SqliteDb::runGroup(const std::vector<WriteJob*>& group) {
    try {
        if (!writer_) writer_ = std::make_unique<Connection>(options_);
    } catch (...) {
        for (WriteJob* j : group) j->error = std::current_exception();
        return;
    }
    if (group.size() == 1) {
        runAlone(*group.front());
        return;
    }
    // First without a savepoint per member: a savepoint copies aside every page its member
    // changes, and a member rarely fails. When one does, nothing of that try is kept and the
    // group runs again with savepoints, so only the one at fault fails.
    switch (runShared(group, /*savepoints=*/false)) {
    case Shared::Committed: return;
    case Shared::MemberFailed:
        if (runShared(group, /*savepoints=*/true) == Shared::Committed) return;
        break;
    case Shared::Lost: break;
    }
    // The shared transaction is lost (its COMMIT failed, a deferred key, the disk): nothing of
    // it is kept, and every member not failed already runs again alone, so only the one at
    // fault fails.
    for (WriteJob* j : group)
        if (!j->error) runAlone(*j);
}

SqliteDb::Shared SqliteDb::runShared(const std::vector<WriteJob*>& group, bool savepoints) {
    Connection& conn = *writer_;
    try {
        conn.begin(TxMode::Write);
        for (WriteJob* j : group) {
            if (savepoints) {
                runMember(*j);
            } else {
                bool failed = false;
                try {
                    ++j->runs;
                    (*j->fn)(conn);
                } catch (...) {
                    failed = true;
                }
                if (failed) {
                    conn.rollback();
                    return Shared::MemberFailed;
                }
            }
            if (!conn.inTransaction()) throw StoreError(StoreErrc::Io, "sqlite: the shared transaction was rolled back");
        }
        conn.commit();
        std::uint64_t kept = 0;
        for (WriteJob* j : group) kept += j->error ? 0 : 1;
        commits_.fetch_add(1, std::memory_order_relaxed);
        writes_.fetch_add(kept, std::memory_order_relaxed);
        return Shared::Committed;
    } catch (...) {
        conn.rollback();
        return Shared::Lost;
    }
}

void SqliteDb::runMember(WriteJob& job) {
    Connection& conn = *writer_;
    conn.exec("SAVEPOINT member");
    for (;;) {
        bool again = false;
        try {
            ++job.runs;
            (*job.fn)(conn);
            conn.exec("RELEASE member");
            return;
        } catch (const StoreError& e) {
            again = e.retryable() && job.runs < kAttempts;
            if (!again) job.error = std::current_exception();
        } catch (const RetryTransaction&) {
            again = job.runs < kAttempts;
            if (!again) job.error = gaveUp();
        } catch (...) {
            job.error = std::current_exception();
        }
        // A retryable failure that took the whole transaction with it runs again alone.
        if (!conn.inTransaction()) {
            if (again) job.error = nullptr;
            return;
        }
        conn.exec("ROLLBACK TO member");
        if (!again) {
            conn.exec("RELEASE member");
            return;
        }
    }
}

void SqliteDb::runAlone(WriteJob& job) {
    try {
        runTransaction(*writer_, TxMode::Write, *job.fn, job.runs);
        commits_.fetch_add(1, std::memory_order_relaxed);
        writes_.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        job.error = std::current_exception();
    }
}

namespace {

void runTransaction(SqliteDb::Connection& conn, TxMode mode, const std::function<void(Tx&)>& fn, int runsBefore) {
    for (int attempt = runsBefore + 1;; ++attempt) {
        try {
            conn.begin(mode);
            fn(conn);
            conn.commit();
            return;
        } catch (const StoreError& e) {
            conn.rollback();
            if (!e.retryable() || attempt >= kAttempts) throw;
        } catch (const RetryTransaction&) {
            conn.rollback();
            if (attempt >= kAttempts) std::rethrow_exception(gaveUp());
        } catch (...) {
            conn.rollback();
            throw;
        }
        backOff(attempt);
    }
}

}  // namespace

}  // namespace server::store
