#pragma once
// The embedded backend: one SQLite file in WAL mode with synchronous FULL, so a commit that
// returned is on disk, and readers never wait for the writer. A small pool of connections
// serves the reading threads, one more connection the writing ones, one at a time; each keeps
// its prepared statements and reads the file through a memory map. Write transactions begin
// IMMEDIATE: they queue on the database's write lock (busy time-out) instead of failing
// half-way when a reader tries to become a writer.
//
// Several processes may open the same file (the server and its command line at once).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/Db.h"

namespace server::store {

struct SqliteOptions {
    std::string path;
    int busyTimeoutMs = 5000;
    int poolSize = 8;  // connections open at most; more callers wait for a free one
};

class SqliteDb final : public Db {
public:
    // Opens (creating when missing) and checks the file; throws StoreError with a clear text.
    explicit SqliteDb(SqliteOptions options);
    ~SqliteDb() override;

    const Dialect& dialect() const override;
    void transact(TxMode mode, const std::function<void(Tx&)>& fn) override;

    const std::string& path() const { return options_.path; }

    class Connection;

private:
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> conn);

    SqliteOptions options_;
    std::mutex mutex_;
    std::condition_variable freed_;
    // Writers of this process queue here, in turn, rather than in SQLite's busy handler, which
    // polls with sleeps of growing length (other processes still meet the busy time-out). They
    // share one connection: its page cache stays valid, as nobody else in the process writes.
    std::mutex writeGate_;
    std::unique_ptr<Connection> writer_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
    // Write transactions of this process queue here rather than in SQLite's busy handler, which
    // sleeps for milliseconds between tries while the lock is held for tens of microseconds.
    std::mutex writers_;
};

}  // namespace server::store
