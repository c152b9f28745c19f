#pragma once
// The embedded backend: one SQLite file in WAL mode with synchronous FULL, so a commit that
// returned is on disk, and readers never wait for the writer. A small pool of connections
// serves the reading threads, one more connection the writing ones; each keeps its prepared
// statements. Write transactions begin IMMEDIATE: they queue on the database's write lock (busy
// time-out) instead of failing half-way when a reader tries to become a writer.
//
// Group commit: the write transactions of this process queue for one writer thread, which runs
// those waiting together inside one transaction with one COMMIT (one sync of the log for them
// all). When a member fails, that try is rolled back whole and the group runs again with each
// member in a SAVEPOINT of its own, so the one that fails is rolled back alone; a write function
// may therefore run more than once, as it may when a transaction is retried. No caller returns
// before the shared COMMIT did, so every returned write is on disk. When the COMMIT itself
// fails, each member runs again in a transaction of its own. A write function runs on the
// writer thread, so it must not start another write transaction. The log's writes go through
// the buffer of SqliteWalBuffer.h: one system call per commit instead of two per page.
//
// Several processes may open the same file (the server and its command line at once).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/Db.h"

namespace server::store {

struct SqliteOptions {
    std::string path;
    int busyTimeoutMs = 5000;
    int poolSize = 8;  // connections open at most; more callers wait for a free one
    int maxGroup = 64;  // write transactions committed together at most; 1: each commits alone
    int writerNice = -10;  // the writer thread's scheduling priority, where the process may raise it
};

struct WriteStats {
    std::uint64_t commits = 0;  // transactions committed
    std::uint64_t writes = 0;   // callers' write transactions in them
};

class SqliteDb final : public Db {
public:
    // Opens (creating when missing) and checks the file; throws StoreError with a clear text.
    explicit SqliteDb(SqliteOptions options);
    ~SqliteDb() override;

    const Dialect& dialect() const override;
    void transact(TxMode mode, const std::function<void(Tx&)>& fn) override;

    const std::string& path() const { return options_.path; }
    WriteStats writeStats() const;
    // Write transactions waiting for the one now running (for tests that build a group).
    std::size_t queuedWrites() const;

    class Connection;
    struct WriteJob;
    struct Batch;

private:
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> conn);
    void writeLoop();
    void runGroup(const std::vector<WriteJob*>& group);
    enum class Shared { Committed, MemberFailed, Lost };
    Shared runShared(const std::vector<WriteJob*>& group, bool savepoints);
    void runAlone(WriteJob& job);
    void runMember(WriteJob& job);

    SqliteOptions options_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;

    // Writers of this process queue here rather than in SQLite's busy handler, which sleeps for
    // milliseconds between tries while the lock is held for tens of microseconds (other
    // processes still meet the busy time-out). writer_ is used by writerThread_ alone: its page
    // cache stays valid, as nobody else in the process writes.
    mutable std::mutex queueMutex_;
    std::condition_variable work_;
    std::shared_ptr<Batch> queued_;  // the writes waiting for the one now running
    bool writerIdle_ = false;
    bool stopping_ = false;
    std::thread writerThread_;  // started by the first write
    std::unique_ptr<Connection> writer_;
    std::atomic<std::uint64_t> commits_{0}, writes_{0};
};

}  // namespace server::store
