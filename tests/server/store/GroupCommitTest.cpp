// The SQLite backend commits the write transactions that queue behind a running one together.
// Each keeps its own outcome (one that fails is rolled back alone, with every write it made),
// each sees the writes of those before it, and none returns before the shared commit: a write
// that returned survives the process being killed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// A file with one mark per write and a counter every write raises, so a lost, doubled or
// half-kept write shows in both.
struct MarksDb {
    // Declared before db because open() needs the path while db is being initialized, and so that
    // the database closes before its directory is removed.
    TempDir dir;
    std::unique_ptr<st::SqliteDb> db;

    MarksDb() : db(open()) {
        db->transact(st::TxMode::Write, [](st::Tx& tx) {
            tx.exec("CREATE TABLE marks (owner TEXT NOT NULL)");
            tx.exec("CREATE TABLE counter (n INTEGER NOT NULL)");
            tx.exec("INSERT INTO counter VALUES (0)");
            tx.exec("CREATE TABLE parents (id INTEGER PRIMARY KEY)");
            // Checked only at COMMIT: a member can break it without any statement failing.
            tx.exec("CREATE TABLE children (parent INTEGER NOT NULL REFERENCES parents (id) "
                    "DEFERRABLE INITIALLY DEFERRED)");
        });
    }
    // Each call gives a new handle on the same file, which lets a test close the database and look
    // at what is really stored.
    std::unique_ptr<st::SqliteDb> open() const {
        return std::make_unique<st::SqliteDb>(st::SqliteOptions{(dir.path / "marks.db").string(), 5000, 4});
    }

    // Both statements belong to the caller's transaction, so they are kept or rolled back
    // together; a counter that differs from the number of marks means a transaction was split.
    static void mark(st::Tx& tx, std::string_view owner) {
        tx.exec("INSERT INTO marks (owner) VALUES (?)", {owner});
        tx.exec("UPDATE counter SET n = n + 1");
    }
    // Returns the first column of the last row, or -1 when the query gives no row, which no count
    // here can be mistaken for.
    std::int64_t one(std::string_view sql, std::initializer_list<st::Param> params = {}) {
        std::int64_t out = -1;
        db->transact(st::TxMode::Read,
                     [&](st::Tx& tx) { tx.exec(sql, params, [&](const st::Row& r) { out = r.i64(0); }); });
        return out;
    }
    std::int64_t marks(std::string_view owner) { return one("SELECT COUNT(*) FROM marks WHERE owner = ?", {owner}); }
    std::int64_t counter() { return one("SELECT n FROM counter"); }
};

// The SQLite backend's own behaviour: nothing to run again in the PostgreSQL pass.
class GroupCommit : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pgUrl().empty()) GTEST_SKIP() << "SQLite only";
    }
};

// There is no time limit: a condition that never comes true hangs the test instead of failing it.
void waitUntil(const std::function<bool()>& ready) {
    while (!ready()) std::this_thread::yield();
}

// Runs the members as one group: a first write holds the writer until every member has
// queued behind it. Returns each member's failure (null when it returned normally).
std::vector<std::exception_ptr> runAsGroup(st::SqliteDb& db, const std::vector<std::function<void(st::Tx&)>>& members) {
    // The caller must have no other writer on db, since the queue length is compared with the
    // number of members. The members' threads race to queue, so their order in the group is not
    // fixed; only the index in failures follows the order of members.
    std::atomic<bool> holding{false}, letGo{false};
    std::thread holder([&] {
        db.transact(st::TxMode::Write, [&](st::Tx&) {
            holding = true;
            waitUntil([&] { return letGo.load(); });
        });
    });
    // Members may start only once the holder is inside its transaction. Otherwise one of them
    // could run at once, never queue, and leave the wait below without an end.
    waitUntil([&] { return holding.load(); });
    std::vector<std::exception_ptr> failures(members.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < members.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                db.transact(st::TxMode::Write, members[i]);
            } catch (...) {
                // Each thread writes only its own slot of a vector that was sized beforehand, so
                // no lock is needed, and the joins make the slots readable afterwards.
                failures[i] = std::current_exception();
            }
        });
    }
    // Letting go earlier could split the members over several commits and upset the commit counts
    // the tests compare.
    waitUntil([&] { return db.queuedWrites() == members.size(); });
    letGo = true;
    holder.join();
    for (auto& t : threads) t.join();
    return failures;
}

enum class Fails { No, Runtime, Store };

struct OddMember {
    const char* name;
    std::function<void(st::Tx&, int run)> body;  // after its mark; run counts from 1
    Fails fails;
    std::int64_t marksKept;
    bool sharedCommit;  // the group still commits as one
};

// Three ordinary members share a group with one odd member, which writes its mark before it
// misbehaves, so there is always something to roll back. Each case gets a new database.
TEST_F(GroupCommit, AMemberThatFailsIsRolledBackAloneAndTheOthersCommit) {
    const std::vector<OddMember> cases{
        {"it throws after writing", [](st::Tx&, int) { throw std::runtime_error("refused by the rule"); },
         Fails::Runtime, 0, true},
        {"a statement of it fails",
         [](st::Tx& tx, int) { tx.exec("INSERT INTO marks (owner) VALUES (?)", {nullptr}); }, Fails::Store, 0, true},
        {"it asks to run again once",
         [](st::Tx&, int run) {
             // The mark of the first run must vanish with it: after the second run there is one
             // "odd" mark and the counter stands at 4, not 5.
             if (run == 1) throw st::RetryTransaction{};
         },
         Fails::No, 1, true},
        {"it breaks a key checked at commit",
         [](st::Tx& tx, int) { tx.exec("INSERT INTO children (parent) VALUES (99)"); }, Fails::Store, 0, false},
    };
    for (const OddMember& c : cases) {
        SCOPED_TRACE(c.name);
        MarksDb m;
        int runs = 0;
        std::vector<std::function<void(st::Tx&)>> members;
        for (const char* owner : {"a", "b", "c"}) members.push_back([owner](st::Tx& tx) { MarksDb::mark(tx, owner); });
        members.push_back([&](st::Tx& tx) {
            MarksDb::mark(tx, "odd");
            // runs lives outside the member, so it keeps counting when the store calls the same
            // member again.
            c.body(tx, ++runs);
        });
        const auto before = m.db->writeStats();
        auto failures = runAsGroup(*m.db, members);
        const auto after = m.db->writeStats();

        for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(failures[i]) << "member " << i;
        for (const char* owner : {"a", "b", "c"}) EXPECT_EQ(m.marks(owner), 1) << owner;
        EXPECT_EQ(m.marks("odd"), c.marksKept);
        EXPECT_EQ(m.counter(), 3 + c.marksKept) << "a write of the odd member leaked, or one was lost";
        switch (c.fails) {
        case Fails::No: EXPECT_FALSE(failures[3]); break;
        case Fails::Runtime: EXPECT_THROW(std::rethrow_exception(failures[3]), std::runtime_error); break;
        case Fails::Store: EXPECT_THROW(std::rethrow_exception(failures[3]), st::StoreError); break;
        }
        // A failed member does not count as a write: the holder, three members and a kept odd one
        // give 5, and with the odd one rolled back it is 4.
        EXPECT_EQ(after.writes - before.writes, 1 + 3 + static_cast<std::uint64_t>(c.marksKept));
        // The broken key shows only when the commit itself is tried, so the number of commits is
        // left open for that case.
        if (c.sharedCommit) {
            EXPECT_EQ(after.commits - before.commits, 2u) << "the holder's commit, then the group's";
        }
    }
}

// RETURNING gives the counter after the member's own raise. If two members started from the same
// state, a number would appear twice and another would be missing; the set comparison ignores
// which member ran first.
TEST_F(GroupCommit, EachMemberSeesTheWritesOfThoseBeforeIt) {
    MarksDb m;
    std::vector<std::int64_t> seen;
    std::mutex seenMutex;
    std::vector<std::function<void(st::Tx&)>> members;
    for (int i = 0; i < 5; ++i) {
        members.push_back([&](st::Tx& tx) {
            tx.exec("UPDATE counter SET n = n + 1 RETURNING n", {}, [&](const st::Row& r) {
                std::lock_guard lock(seenMutex);
                seen.push_back(r.i64(0));
            });
        });
    }
    auto failures = runAsGroup(*m.db, members);
    for (auto& f : failures) EXPECT_FALSE(f);
    EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()), (std::set<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m.counter(), 5);
}

TEST_F(GroupCommit, WritesQueuedBeyondTheGroupBoundCommitInSeveralGroupsEachOnce) {
    MarksDb m;
    // The constructor of m has already made the tables, so this handle only reopens the file with
    // a smaller bound. The statistics are read after the swap, which keeps the setup out of the
    // difference.
    m.db = std::make_unique<st::SqliteDb>(
        st::SqliteOptions{(m.dir.path / "marks.db").string(), 5000, 4, /*maxGroup=*/2});
    std::vector<std::function<void(st::Tx&)>> members;
    for (const char* owner : {"a", "b", "c", "d", "e"})
        members.push_back([owner](st::Tx& tx) { MarksDb::mark(tx, owner); });
    const auto before = m.db->writeStats();
    auto failures = runAsGroup(*m.db, members);
    const auto after = m.db->writeStats();
    for (auto& f : failures) EXPECT_FALSE(f);
    for (const char* owner : {"a", "b", "c", "d", "e"}) EXPECT_EQ(m.marks(owner), 1) << owner;
    EXPECT_EQ(m.counter(), 5);
    EXPECT_EQ(after.commits - before.commits, 1u + 3u) << "the holder's commit, then groups of 2, 2 and 1";
}

TEST_F(GroupCommit, ManyWritersAtOnceKeepEveryWriteExactlyOnce) {
    MarksDb m;
    constexpr int kThreads = 16, kEach = 40;
    std::atomic<int> readersSawBadCounts{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // A reader sees whole transactions only: every mark with its raise of the counter.
        while (!done) {
            // Both counts must come from one transaction; read in two, a write landing between
            // them would make them differ with nothing wrong.
            m.db->transact(st::TxMode::Read, [&](st::Tx& tx) {
                std::int64_t marks = 0, n = 0;
                tx.exec("SELECT COUNT(*) FROM marks", {}, [&](const st::Row& r) { marks = r.i64(0); });
                tx.exec("SELECT n FROM counter", {}, [&](const st::Row& r) { n = r.i64(0); });
                if (marks != n) ++readersSawBadCounts;
            });
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // One name per thread shows where a write was lost or doubled, even if the two cancel
            // out in the total of 640.
            const std::string owner = "w" + std::to_string(t);
            for (int i = 0; i < kEach; ++i)
                m.db->transact(st::TxMode::Write, [&](st::Tx& tx) { MarksDb::mark(tx, owner); });
        });
    }
    for (auto& w : writers) w.join();
    // Set only after the last writer has finished, so the reader keeps checking for as long as
    // there are writes.
    done = true;
    reader.join();
    EXPECT_EQ(m.counter(), kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(m.marks("w" + std::to_string(t)), kEach);
    EXPECT_EQ(readersSawBadCounts.load(), 0);
}

// The inner write would wait for a writer that its own thread holds. Its StoreError passes through
// the outer body uncaught, so the outer mark is rolled back as well and the counter stays 0.
TEST_F(GroupCommit, AWriteInsideAWriteIsRefusedInsteadOfWaitingForever) {
    MarksDb m;
    EXPECT_THROW(m.db->transact(st::TxMode::Write,
                                [&](st::Tx& tx) {
                                    MarksDb::mark(tx, "outer");
                                    m.db->transact(st::TxMode::Write, [](st::Tx& inner) { MarksDb::mark(inner, "inner"); });
                                }),
                 st::StoreError);
    EXPECT_EQ(m.counter(), 0);
    // Shows that the refusal released the writer: a later write from the same thread still goes
    // through.
    m.db->transact(st::TxMode::Write, [](st::Tx& tx) { MarksDb::mark(tx, "after"); });
    EXPECT_EQ(m.marks("after"), 1);
}

TEST_F(GroupCommit, EveryWriteThatReturnedSurvivesAKill) {
    MarksDb m;
    m.db.reset();  // no open database across the fork
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(acks[0]);
        // The child opens its own handle after the fork, because an SQLite connection must not be
        // carried across one.
        auto db = m.open();
        std::vector<std::thread> writers;
        for (int t = 0; t < 8; ++t) {
            writers.emplace_back([&, t] {
                for (int i = 0;; ++i) {
                    const std::string owner = std::to_string(t) + "-" + std::to_string(i) + "\n";
                    db->transact(st::TxMode::Write, [&](st::Tx& tx) { MarksDb::mark(tx, owner); });
                    // Reached only after transact returned, so a name in the pipe stands for a
                    // write the store reported as done. Writes this short to a pipe are not split,
                    // so the lines of the eight threads cannot mix.
                    if (::write(acks[1], owner.data(), owner.size()) != static_cast<ssize_t>(owner.size())) ::_exit(3);
                }
            });
        }
        // The writers loop without end, so the child normally stays here until it is killed.
        for (auto& w : writers) w.join();
        ::_exit(0);
    }
    ::close(acks[1]);
    std::vector<std::string> acknowledged;
    // A fatal assertion inside the helper ends only the helper; this wrapper ends the test too,
    // before it reopens the database.
    ASSERT_NO_FATAL_FAILURE(srvtest::readAcknowledgedThenKill(acks[0], pid, 400, acknowledged));

    m.db = m.open();
    for (const std::string& owner : acknowledged) ASSERT_EQ(m.marks(owner), 1) << "lost: " << owner;
    // The kill can fall between a commit and its line in the pipe, so there may be more marks than
    // acknowledged names. The total is therefore compared with the counter, which must match even
    // for those.
    EXPECT_EQ(m.counter(), m.one("SELECT COUNT(*) FROM marks"));
}

}  // namespace
