// The SQLite backend gathers a commit's log writes and hands them to the system at the commit's
// sync. Whatever the size of a transaction, what a commit returned is in the file whole: another
// connection reads it at once, a reopened file holds it, and a process killed at any moment
// leaves a file that passes SQLite's own check with every acknowledged write in it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

class WalBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgUrl().empty()) GTEST_SKIP() << "SQLite only";
    }
    std::unique_ptr<st::SqliteDb> open() const {
        return std::make_unique<st::SqliteDb>(st::SqliteOptions{(dir.path / "buffered.db").string(), 5000, 4});
    }
    static std::int64_t one(st::SqliteDb& db, std::string_view sql) {
        std::int64_t out = -1;
        db.transact(st::TxMode::Read, [&](st::Tx& tx) { tx.exec(sql, {}, [&](const st::Row& r) { out = r.i64(0); }); });
        return out;
    }
    static std::string integrity(st::SqliteDb& db) {
        std::string out;
        db.transact(st::TxMode::Read,
                    [&](st::Tx& tx) { tx.exec("PRAGMA integrity_check", {}, [&](const st::Row& r) { out += r.text(0); }); });
        return out;
    }
    static void createRows(st::SqliteDb& db) {
        db.transact(st::TxMode::Write, [](st::Tx& tx) {
            tx.exec("CREATE TABLE IF NOT EXISTS rows (id INTEGER PRIMARY KEY, owner TEXT NOT NULL, n INTEGER NOT NULL, "
                    "pad BLOB NOT NULL)");
        });
    }
    TempDir dir;
};

struct Shape {
    const char* name;
    int rows;
    int padBytes;
    int rewrites;   // times every row is updated again in the same transaction
    int cachePages;  // the writer's page cache; small makes pages reach the log before the commit
};

TEST_F(WalBuffer, ACommitOfAnySizeIsReadWholeByAnotherConnectionAndAfterReopening) {
    const std::vector<Shape> shapes{
        {"a few rows", 3, 100, 0, 2000},
        // Far above the buffer and above what one system write of the file layer takes.
        {"tens of megabytes in one commit", 600, 40'000, 0, 2000},
        // Pages spill into the log and are written again in place before the commit.
        {"pages written again after spilling", 400, 3000, 3, 20},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        std::filesystem::remove(dir.path / "buffered.db");
        std::filesystem::remove(dir.path / "buffered.db-wal");
        std::filesystem::remove(dir.path / "buffered.db-shm");
        auto writer = open();
        auto other = open();  // a second opening of the file, as the command line has
        createRows(*writer);
        writer->transact(st::TxMode::Write, [&](st::Tx& tx) {
            tx.exec("PRAGMA cache_size=" + std::to_string(s.cachePages));
            const std::string pad(static_cast<std::size_t>(s.padBytes), 'p');
            for (int i = 0; i < s.rows; ++i)
                tx.exec("INSERT INTO rows (owner, n, pad) VALUES ('w', ?, ?)", {std::int64_t{i}, st::Blob{pad}});
            for (int r = 0; r < s.rewrites; ++r) tx.exec("UPDATE rows SET n = n + 1000");
        });
        const std::int64_t rows = s.rows;
        const std::int64_t sum = rows * (rows - 1) / 2 + rows * 1000 * s.rewrites;
        const std::int64_t bytes = rows * s.padBytes;
        EXPECT_EQ(one(*other, "SELECT COUNT(*) FROM rows"), rows);
        EXPECT_EQ(one(*other, "SELECT SUM(n) FROM rows"), sum);
        EXPECT_EQ(one(*other, "SELECT SUM(LENGTH(pad)) FROM rows"), bytes);
        writer.reset();
        other.reset();
        auto reopened = open();
        EXPECT_EQ(integrity(*reopened), "ok");
        EXPECT_EQ(one(*reopened, "SELECT SUM(n) FROM rows"), sum);
        EXPECT_EQ(one(*reopened, "SELECT SUM(LENGTH(pad)) FROM rows"), bytes);
    }
}

TEST_F(WalBuffer, AProcessKilledWhileWritingLeavesASoundFileWithEveryAcknowledgedWrite) {
    {
        auto db = open();
        createRows(*db);
    }
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(acks[0]);
        auto db = open();
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&, t] {
                for (int i = 0;; ++i) {
                    // Small commits from most writers, one that is sometimes large, so a kill
                    // lands in the middle of a buffered log write too.
                    const std::size_t padBytes = t == 0 && i % 4 == 0 ? 300'000 : 200;
                    const std::string owner = std::to_string(t) + "-" + std::to_string(i) + "\n";
                    db->transact(st::TxMode::Write, [&](st::Tx& tx) {
                        tx.exec("INSERT INTO rows (owner, n, pad) VALUES (?, 1, ?)",
                                {std::string_view(owner), st::Blob{std::string(padBytes, 'k')}});
                    });
                    if (::write(acks[1], owner.data(), owner.size()) != static_cast<ssize_t>(owner.size())) ::_exit(3);
                }
            });
        }
        for (auto& w : writers) w.join();
        ::_exit(0);
    }
    ::close(acks[1]);
    std::vector<std::string> acknowledged;
    ASSERT_NO_FATAL_FAILURE(srvtest::readAcknowledgedThenKill(acks[0], pid, 300, acknowledged));

    auto db = open();
    EXPECT_EQ(integrity(*db), "ok");
    for (const std::string& owner : acknowledged) {
        std::int64_t n = 0;
        db->transact(st::TxMode::Read, [&](st::Tx& tx) {
            tx.exec("SELECT COUNT(*) FROM rows WHERE owner = ?", {std::string_view(owner)},
                    [&](const st::Row& r) { n = r.i64(0); });
        });
        ASSERT_EQ(n, 1) << "lost: " << owner;
    }
}

}  // namespace
