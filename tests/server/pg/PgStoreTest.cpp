// The PostgreSQL backend on its own: how a portable statement is rewritten, how errors map to
// what transact() re-runs, lost updates refused under concurrency, values kept byte for byte,
// one snapshot a transaction, answers kept in step on a pipelined connection, migrations of
// processes starting together, and a connection the server dropped.
// The cases that need a database run in the PostgreSQL pass (SHOPLINK_TEST_PG) only.

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "server/store/OpenDb.h"
#include "server/store/PgDb.h"
#include "server/store/PgSql.h"
#include "server/store/Sql.h"
#include "server/store/Store.h"
#include "server/store/WithdrawSql.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

TEST(PgStatements, PlaceholdersAreNumberedOutsideQuotesOnly) {
    struct Case {
        const char* portable;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"UPDATE t SET a = ? WHERE b = ? AND c = ?", "UPDATE t SET a = $1 WHERE b = $2 AND c = $3", 3},
        {"SELECT '?' , ? FROM t", "SELECT '?' , $1 FROM t", 1},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
        {"SELECT \"odd?name\" FROM t WHERE x = ?", "SELECT \"odd?name\" FROM t WHERE x = $1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portable);
        int count = -1;
        EXPECT_EQ(st::pg::statement(c.portable, count), c.expected);
        EXPECT_EQ(count, c.count);
    }
}

TEST(PgStatements, ThePayoutClaimSkipsRowsAnotherWorkerIsTaking) {
    int count = 0;
    std::string text = st::pg::statement(st::sql::kClaimWithdrawals, count);
    EXPECT_NE(text.find("LIMIT $5 FOR UPDATE SKIP LOCKED) RETURNING"), std::string::npos) << text;
    EXPECT_EQ(count, 5);
}

TEST(PgConninfo, PasswordsNeverReachAMessage) {
    struct Case {
        const char* conninfo;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://app:s3cret@db.internal:5432/shop", "postgresql://app:***@db.internal:5432/shop"},
        {"postgres://app@db/shop?password=s3cret&sslmode=require", "postgres://app@db/shop?password=***&sslmode=require"},
        {"host=db user=app password=s3cret dbname=shop", "host=db user=app password=*** dbname=shop"},
        {"host=db password = 'two words' dbname=shop", "host=db password = *** dbname=shop"},
        {"postgresql:///shop?host=/run/pg", "postgresql:///shop?host=/run/pg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conninfo);
        EXPECT_EQ(st::redactConninfo(c.conninfo), c.shown);
    }
}

TEST(OpenDb, TheUrlPicksTheBackendAndAMisspeltSchemeIsRefused) {
    TempDir dir;
    struct Case {
        std::string url;
        const char* dialect;  // nullptr: refused
    };
    std::vector<Case> cases{
        {"", "sqlite"},
        {(dir.path / "other.db").string(), "sqlite"},
        {"postgresq://db/shop", nullptr},
        {"mysql://db/shop", nullptr},
    };
    if (!pgUrl().empty()) cases.push_back({pgUrl(), "postgresql"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        st::OpenOptions o;
        o.url = c.url;
        o.sqlitePath = (dir.path / "server.db").string();
        o.connections = 2;
        o.schema = pgSchemaOf(dir.path);
        if (!c.dialect) {
            EXPECT_THROW(st::openDb(o, kStart), st::StoreError);
            continue;
        }
        auto db = st::openDb(o, kStart);
        EXPECT_EQ(db->dialect().name, c.dialect);
        EXPECT_EQ(st::schemaVersion(*db), st::latestSchemaVersion());
    }
}

// A fresh schema of the test cluster, dropped at the end.
class PgStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (pgUrl().empty()) GTEST_SKIP() << "PostgreSQL pass only (SHOPLINK_TEST_PG is not set)";
    }
    std::unique_ptr<st::PgDb> open(int attempts = 20, int pool = 4) {
        return std::make_unique<st::PgDb>(st::PgOptions{pgUrl(), pool, pgSchemaOf(dir.path), attempts});
    }
    TempDir dir;
};

TEST_F(PgStore, ValuesRoundTripByteForByte) {
    auto db = open();
    db->transact(st::TxMode::Write, [](st::Tx& tx) {
        tx.exec("CREATE TABLE v (id BIGINT PRIMARY KEY, n BIGINT, t TEXT, b BYTEA)");
    });
    const std::string bytes("\0\x01\xff\\x00'\"", 8);
    const std::string text = "\xF0\x9F\x92\xB0 '; DROP TABLE v; --";
    const std::int64_t extremes[] = {INT64_MIN, -1, 0, INT64_MAX};
    for (std::int64_t n : extremes) {
        SCOPED_TRACE(n);
        db->transact(st::TxMode::Write, [&](st::Tx& tx) {
            tx.exec("DELETE FROM v");
            tx.exec("INSERT INTO v (id, n, t, b) VALUES (?, ?, ?, ?)", {std::int64_t{1}, n, text, st::Blob{bytes}});
            tx.exec("INSERT INTO v (id, n, t, b) VALUES (?, ?, ?, ?)", {std::int64_t{2}, nullptr, "", st::Blob{""}});
        });
        db->transact(st::TxMode::Read, [&](st::Tx& tx) {
            int rows = 0;
            tx.exec("SELECT n, t, b, n IS NULL FROM v ORDER BY id", {}, [&](const st::Row& r) {
                if (rows++ == 0) {
                    EXPECT_EQ(r.i64(0), n);
                    EXPECT_EQ(r.text(1), text);
                    EXPECT_TRUE(r.text(2) == bytes) << "size " << r.text(2).size();
                } else {
                    EXPECT_TRUE(r.isNull(0));
                    EXPECT_FALSE(r.isNull(1));  // an empty text is not NULL
                    EXPECT_EQ(r.text(2), "");
                    EXPECT_EQ(r.i64(3), 1);
                }
            });
            EXPECT_EQ(rows, 2);
        });
    }
}

TEST_F(PgStore, ErrorsMapToWhatTransactReRuns) {
    auto db = open(/*attempts=*/1);
    db->transact(st::TxMode::Write, [](st::Tx& tx) { tx.exec("CREATE TABLE u (k TEXT PRIMARY KEY, n BIGINT CHECK (n >= 0))"); });
    db->transact(st::TxMode::Write, [](st::Tx& tx) { tx.exec("INSERT INTO u VALUES ('a', 1)"); });
    struct Case {
        const char* name;
        const char* sql;
        st::StoreErrc code;
    };
    const Case cases[] = {
        {"taken unique key", "INSERT INTO u VALUES ('a', 2)", st::StoreErrc::Conflict},
        {"broken check", "UPDATE u SET n = -1", st::StoreErrc::Other},
        {"unknown table", "SELECT * FROM nowhere", st::StoreErrc::Schema},
        {"a write in a read transaction", "UPDATE u SET n = 5", st::StoreErrc::Io},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mode = std::string_view(c.name).starts_with("a write") ? st::TxMode::Read : st::TxMode::Write;
        try {
            db->transact(mode, [&](st::Tx& tx) { tx.exec(c.sql); });
            ADD_FAILURE() << "no error";
        } catch (const st::StoreError& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
    // Nothing of the failed transactions stayed.
    db->transact(st::TxMode::Read, [](st::Tx& tx) {
        tx.exec("SELECT COUNT(*), MIN(n) FROM u", {}, [](const st::Row& r) {
            EXPECT_EQ(r.i64(0), 1);
            EXPECT_EQ(r.i64(1), 1);
        });
    });
}

// Two increments that read the same value: the second to write meets the first one's change and is
// re-run, so neither is lost; with no re-runs allowed the caller sees Busy.
TEST_F(PgStore, AConcurrentUpdateIsReRunNotLost) {
    for (int attempts : {20, 1}) {
        SCOPED_TRACE(attempts);
        auto db = open(attempts);
        db->transact(st::TxMode::Write, [](st::Tx& tx) {
            tx.exec("DROP TABLE IF EXISTS c");
            tx.exec("CREATE TABLE c (id BIGINT PRIMARY KEY, n BIGINT NOT NULL)");
            tx.exec("INSERT INTO c VALUES (1, 0)");
        });
        auto read = [](st::Tx& tx) {
            std::int64_t n = -1;
            tx.exec("SELECT n FROM c WHERE id = 1", {}, [&](const st::Row& r) { n = r.i64(0); });
            return n;
        };
        std::promise<void> aRead, bDone;
        auto bDoneFuture = bDone.get_future().share();
        int runsOfA = 0;
        std::thread a([&] {
            try {
                db->transact(st::TxMode::Write, [&](st::Tx& tx) {
                    std::int64_t n = read(tx);
                    if (runsOfA++ == 0) {
                        aRead.set_value();
                        bDoneFuture.wait();
                    }
                    tx.exec("UPDATE c SET n = ? WHERE id = 1", {n + 1});
                });
            } catch (const st::StoreError& e) {
                EXPECT_EQ(attempts, 1) << e.what();
                EXPECT_EQ(e.code(), st::StoreErrc::Busy) << e.what();
            }
        });
        aRead.get_future().wait();
        db->transact(st::TxMode::Write, [&](st::Tx& tx) { tx.exec("UPDATE c SET n = ? WHERE id = 1", {read(tx) + 1}); });
        bDone.set_value();
        a.join();
        std::int64_t n = 0;
        db->transact(st::TxMode::Read, [&](st::Tx& tx) { n = read(tx); });
        EXPECT_EQ(n, attempts == 1 ? 1 : 2);
        EXPECT_EQ(runsOfA, attempts == 1 ? 1 : 2);
    }
}

// A transaction's BEGIN travels with its first statement: the level and the read-only mark must
// still hold, and every statement must see the one snapshot taken at the first.
TEST_F(PgStore, EveryStatementOfATransactionSeesOneSnapshotAtItsLevel) {
    auto db = open(20, 1);
    auto other = open(20, 1);
    db->transact(st::TxMode::Write, [](st::Tx& tx) {
        tx.exec("CREATE TABLE s (id BIGINT PRIMARY KEY, n BIGINT NOT NULL)");
        tx.exec("INSERT INTO s VALUES (1, 0)");
    });
    struct Case {
        st::TxMode mode;
        const char* readOnly;
    };
    const Case cases[] = {{st::TxMode::Read, "on"}, {st::TxMode::Write, "off"}};
    std::int64_t committed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly);
        db->transact(c.mode, [&](st::Tx& tx) {
            std::string level, readOnly;
            std::int64_t first = -1, second = -1;
            tx.exec("SELECT current_setting('transaction_isolation'), current_setting('transaction_read_only'), n "
                    "FROM s WHERE id = 1",
                    {}, [&](const st::Row& r) {
                        level = r.text(0);
                        readOnly = r.text(1);
                        first = r.i64(2);
                    });
            other->transact(st::TxMode::Write, [&](st::Tx& o) { o.exec("UPDATE s SET n = n + 1 WHERE id = 1"); });
            ++committed;
            tx.exec("SELECT n FROM s WHERE id = 1", {}, [&](const st::Row& r) { second = r.i64(0); });
            EXPECT_EQ(level, "repeatable read");
            EXPECT_EQ(readOnly, c.readOnly);
            EXPECT_EQ(second, first) << "the second statement saw a change committed after the first";
        });
    }
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT n FROM s WHERE id = 1", {}, [&](const st::Row& r) { EXPECT_EQ(r.i64(0), committed); });
    });
}

// Answers nobody waits for (a read's COMMIT, every ROLLBACK) are read ahead of the next
// statement's on the same connection: whatever came before, each statement gets its own answer.
TEST_F(PgStore, AnswersStayInStepAfterFailuresRollBacksAndReads) {
    auto db = open(/*attempts=*/2, /*pool=*/1);
    db->transact(st::TxMode::Write, [](st::Tx& tx) { tx.exec("CREATE TABLE k (id BIGINT PRIMARY KEY)"); });
    auto backend = [&] {
        std::int64_t pid = 0;
        db->transact(st::TxMode::Read, [&](st::Tx& tx) {
            tx.exec("SELECT pg_backend_pid()", {}, [&](const st::Row& r) { pid = r.i64(0); });
        });
        return pid;
    };
    const std::int64_t firstBackend = backend();
    auto echo = [&](st::TxMode mode, std::int64_t value) {
        std::int64_t got = -1;
        db->transact(mode, [&](st::Tx& tx) { tx.exec("SELECT ?", {value}, [&](const st::Row& r) { got = r.i64(0); }); });
        return got;
    };
    for (std::int64_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        switch (i % 6) {
        case 0:  // fails at its first statement, prepared there too
            EXPECT_THROW(db->transact(st::TxMode::Write, [](st::Tx& tx) { tx.exec("SELECT * FROM nowhere"); }),
                         st::StoreError);
            break;
        case 1:  // fails after a statement that changed a row
            EXPECT_THROW(db->transact(st::TxMode::Write,
                                      [&](st::Tx& tx) {
                                          tx.exec("INSERT INTO k VALUES (?)", {1000 + i});
                                          tx.exec("INSERT INTO k VALUES (?)", {1000 + i});
                                      }),
                         st::StoreError);
            break;
        case 2: {  // re-run once, then done
            int runs = 0;
            db->transact(st::TxMode::Write, [&](st::Tx& tx) {
                tx.exec("INSERT INTO k VALUES (?)", {i});
                if (runs++ == 0) throw st::RetryTransaction{};
            });
            EXPECT_EQ(runs, 2);
            break;
        }
        case 3:  // a read whose caller threw
            EXPECT_THROW(db->transact(st::TxMode::Read,
                                      [&](st::Tx& tx) {
                                          tx.exec("SELECT ?", {i});
                                          throw std::runtime_error("caller's own failure");
                                      }),
                         std::runtime_error);
            break;
        case 4:  // transactions that ran nothing
            db->transact(st::TxMode::Read, [](st::Tx&) {});
            db->transact(st::TxMode::Write, [](st::Tx&) {});
            break;
        default:
            break;
        }
        EXPECT_EQ(echo(st::TxMode::Read, i), i);
        EXPECT_EQ(echo(st::TxMode::Write, 100 + i), 100 + i);
    }
    std::vector<std::int64_t> kept;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT id FROM k ORDER BY id", {}, [&](const st::Row& r) { kept.push_back(r.i64(0)); });
    });
    EXPECT_EQ(kept, (std::vector<std::int64_t>{2, 8})) << "only the re-run transactions' rows, once each";
    // Answers out of step give the connection up (and a fresh one hides it): it must be the first.
    EXPECT_EQ(backend(), firstBackend);
}

// A batch goes out as one segment: its statements run in order, each seeing those before it; a
// new text used twice is prepared once; the first failure stops the rest (a sequence, which no
// roll-back undoes, shows whether a later one ran).
TEST_F(PgStore, ABatchRunsInOrderAndStopsAtItsFirstFailure) {
    auto db = open(/*attempts=*/1, /*pool=*/1);
    db->transact(st::TxMode::Write, [](st::Tx& tx) {
        tx.exec("CREATE TABLE b (id BIGINT PRIMARY KEY)");
        tx.exec("CREATE SEQUENCE q");
    });
    const st::Param one[] = {std::int64_t{1}}, two[] = {std::int64_t{2}};
    std::vector<std::int64_t> seen;
    std::int64_t count = -1;
    db->transact(st::TxMode::Write, [&](st::Tx& tx) {
        const st::Statement batch[] = {
            {"INSERT INTO b VALUES (?)", one, {}},
            {"SELECT id FROM b ORDER BY id", {}, [&](const st::Row& r) { seen.push_back(r.i64(0)); }},
            {"INSERT INTO b VALUES (?)", two, {}},
            {"SELECT COUNT(*) FROM b", {}, [&](const st::Row& r) { count = r.i64(0); }},
        };
        tx.execAll(batch);
    });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(count, 2);

    std::int64_t drawn = 0;
    try {
        db->transact(st::TxMode::Write, [&](st::Tx& tx) {
            const st::Statement batch[] = {
                {"INSERT INTO b VALUES (?)", two, {}},
                {"SELECT nextval('q')", {}, [&](const st::Row& r) { drawn = r.i64(0); }},
            };
            tx.execAll(batch);
        });
        ADD_FAILURE() << "the taken key went through";
    } catch (const st::StoreError& e) {
        EXPECT_EQ(e.code(), st::StoreErrc::Conflict) << e.what();
    }
    EXPECT_EQ(drawn, 0);
    db->transact(st::TxMode::Write, [&](st::Tx& tx) {
        tx.exec("SELECT nextval('q'), (SELECT COUNT(*) FROM b)", {}, [&](const st::Row& r) {
            EXPECT_EQ(r.i64(0), 1) << "a statement after the failure ran";
            EXPECT_EQ(r.i64(1), 2);
        });
    });
}

TEST_F(PgStore, ProcessesStartingTogetherApplyEachMigrationOnce) {
    constexpr int kStarts = 6;
    std::latch go(kStarts);
    std::vector<std::future<int>> versions;
    for (int i = 0; i < kStarts; ++i) {
        versions.push_back(std::async(std::launch::async, [&] {
            auto db = open(20, 1);
            go.arrive_and_wait();
            return st::migrateShared(*db, kStart);
        }));
    }
    for (auto& v : versions) EXPECT_EQ(v.get(), st::latestSchemaVersion());
    auto db = open();
    std::int64_t rows = 0;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT COUNT(*) FROM schema_version", {}, [&](const st::Row& r) { rows = r.i64(0); });
    });
    EXPECT_EQ(rows, static_cast<std::int64_t>(st::migrations().size()));
}

TEST_F(PgStore, AFailingMigrationStepLeavesNothingHalfDone) {
    auto db = open();
    std::vector<st::Migration> list{
        {1, "first", {"CREATE TABLE a (x BIGINT)"}},
        {2, "broken", {"CREATE TABLE b (x BIGINT)", "CREATE TABLE a (x BIGINT)"}},
    };
    EXPECT_THROW(st::migrate(*db, kStart, -1, list), st::StoreError);
    EXPECT_EQ(st::schemaVersion(*db), 1);
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        std::int64_t b = -1;
        tx.exec("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() AND "
                "table_name = 'b'",
                {}, [&](const st::Row& r) { b = r.i64(0); });
        EXPECT_EQ(b, 0) << "the failed step's first statement was kept";
    });
}

TEST_F(PgStore, AConnectionTheServerDroppedIsReplaced) {
    auto db = open(20, 1);
    std::int64_t pid = 0;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT pg_backend_pid()", {}, [&](const st::Row& r) { pid = r.i64(0); });
    });
    auto other = open();
    other->transact(st::TxMode::Write, [&](st::Tx& tx) { tx.exec("SELECT pg_terminate_backend(CAST(? AS INTEGER))", {pid}); });
    std::int64_t newPid = 0;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT pg_backend_pid()", {}, [&](const st::Row& r) { newPid = r.i64(0); });
    });
    EXPECT_NE(newPid, 0);
    EXPECT_NE(newPid, pid);
}

// The connection dies in the middle of a write, before its COMMIT left: the server rolled the
// first run back, so it is run again on a fresh connection and its rows are there once.
TEST_F(PgStore, AWriteWhoseConnectionDiesBeforeItsCommitRunsAgainOnAFreshOne) {
    auto db = open(/*attempts=*/1, /*pool=*/1);
    db->transact(st::TxMode::Write, [](st::Tx& tx) { tx.exec("CREATE TABLE w (run BIGINT NOT NULL)"); });
    int runs = 0;
    db->transact(st::TxMode::Write, [&](st::Tx& tx) {
        ++runs;
        tx.exec("INSERT INTO w VALUES (?)", {std::int64_t{runs}});
        if (runs == 1) tx.exec("SELECT pg_terminate_backend(pg_backend_pid())");
    });
    EXPECT_EQ(runs, 2);
    std::vector<std::int64_t> rows;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT run FROM w", {}, [&](const st::Row& r) { rows.push_back(r.i64(0)); });
    });
    EXPECT_EQ(rows, (std::vector<std::int64_t>{2}));
}

TEST_F(PgStore, ABadAddressIsReportedAtOnceWithoutThePassword) {
    try {
        st::PgDb db(st::PgOptions{"postgresql://app:s3cret@/nodb?host=" + dir.path.string() + "&connect_timeout=2", 1});
        FAIL() << "connected to nothing";
    } catch (const st::StoreError& e) {
        EXPECT_EQ(e.code(), st::StoreErrc::Io);
        std::string what = e.what();
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
        EXPECT_NE(what.find("cannot connect"), std::string::npos) << what;
    }
}

}  // namespace
