#pragma once
// The backend for several server processes on one database: PostgreSQL through libpq. A pool of
// connections, each with its own prepared statements and in pipeline mode (a BEGIN, a PREPARE, a
// read's COMMIT cost no round trip of their own); values travel as typed parameters (never
// spliced in), bytes in binary, so any byte string round-trips.
//
// Isolation: REPEATABLE READ for both kinds of transaction. Every statement of a transaction
// sees one snapshot that holds every transaction committed before it began, and a write to a
// row another transaction changed since then fails (first updater wins) as a serialization
// failure, mapped to Busy and re-run by transact(): no lost update, no decision on a stale row.
// What snapshot isolation alone would let through (two transactions each reading what the other
// writes, write skew) the server's rules exclude by construction: every once-only rule is a
// unique key and every limit a guard inside the statement that changes the guarded row
// (store/Sql.h). SERIALIZABLE was measured and dropped: its predicate locks are per index page,
// so on young tables every writer conflicted with every reader and withdrawals gave up after
// twenty re-runs. Read transactions are also READ ONLY: they never wait for or fail a writer.
//
// The same versioned migrations as SQLite run under a session advisory lock (see migrationLock),
// so processes starting together apply each one once.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/Db.h"

namespace server::store {

struct PgOptions {
    // A libpq connection URI or key=value string ("postgresql://user@host/db",
    // "host=/run/sock dbname=x"). A password is better given by PGPASSFILE or PGPASSWORD.
    std::string conninfo;
    int poolSize = 8;  // connections open at most; more callers wait for a free one
    // When set, tables live in this schema (created when missing): several stores on one database.
    std::string schema;
    // Runs of a transaction that keeps meeting serialization failures. On one hot row (a wallet
    // that many requests change at once) a run loses to every concurrent one, so a loser may need
    // many; the back-off between runs grows to some 2 ms, so a hundred wait about 0.2 s. Twenty
    // were too few for 8 writers on a row on an idle machine.
    int attempts = 100;
};

class PgDb final : public Db {
public:
    // Connects once at once, so a bad address or password is reported here; throws StoreError.
    explicit PgDb(PgOptions options);
    ~PgDb() override;

    const Dialect& dialect() const override;
    void transact(TxMode mode, const std::function<void(Tx&)>& fn) override;

    // Runs fn while holding the database-wide lock the migrations take, on a connection of its
    // own: another process's migration waits for this one to end.
    void withMigrationLock(const std::function<void()>& fn);

    class Connection;

private:
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> conn);

    PgOptions options_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};

// Drops a schema and everything in it (tests' and operators' clean-up); none there is fine.
void dropPgSchema(const std::string& conninfo, const std::string& schema);

// The connection text with any password replaced by "***", for messages and logs.
std::string redactConninfo(std::string_view conninfo);

}  // namespace server::store
