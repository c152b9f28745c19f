// The schema's history: a fresh file reaches the newest version, an old file is brought up to
// it with its rows kept, a failing step leaves nothing half-done, and a file from a newer
// server is refused.

#include <gtest/gtest.h>

#include <set>

#include "server/store/Sql.h"
#include "server/store/Store.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

std::set<std::string> tables(st::Db& db) {
    std::set<std::string> out;
    db.transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT name FROM sqlite_master WHERE type = 'table'", {},
                [&](const st::Row& r) { out.insert(r.text(0)); });
    });
    return out;
}

std::unique_ptr<st::SqliteDb> openDb(const TempDir& dir) {
    return std::make_unique<st::SqliteDb>(st::SqliteOptions{(dir.path / "server.db").string(), 5000, 2});
}

TEST(Migrations, FreshFileReachesTheNewestVersionOnceAndOnlyOnce) {
    TempDir dir;
    auto db = openDb(dir);
    EXPECT_EQ(st::migrate(*db, kStart), st::latestSchemaVersion());
    EXPECT_EQ(st::migrate(*db, kStart + 1), st::latestSchemaVersion());  // a second start changes nothing
    std::int64_t rows = 0;
    db->transact(st::TxMode::Read, [&](st::Tx& tx) {
        tx.exec("SELECT COUNT(*) FROM schema_version", {}, [&](const st::Row& r) { rows = r.i64(0); });
    });
    EXPECT_EQ(rows, static_cast<std::int64_t>(st::migrations().size()));
    auto t = tables(*db);
    for (const char* name : {"users", "devices", "sessions", "config", "user_data", "user_cache", "wallets", "ledger"})
        EXPECT_TRUE(t.count(name)) << name;
}

TEST(Migrations, AnOldFileKeepsItsAccountsAndDataAndGainsTheWallet) {
    TempDir dir;
    std::int64_t userId = 0;
    {
        // A database written by a server that knew only the first version.
        auto db = openDb(dir);
        ASSERT_EQ(st::migrate(*db, kStart, 1), 1);
        EXPECT_FALSE(tables(*db).count("wallets"));
        st::Store old(std::move(db));
        userId = old.write([](st::Queries& q) {
            std::int64_t id = q.insertUser({kTestApp, "old-device", "90", "cn", ""}, kStart);
            q.insertDevice(kTestApp, "old-device", id);
            q.putData(id, "user_info", "{\"level\":7}", kStart);
            return id;
        });
    }
    // The current server starts on it: the services work on the old rows at once.
    ServiceRig rig(dir.path);
    auto login = rig.services->accounts.login(kTestApp, {"old-device", "100", "cn", ""});
    ASSERT_TRUE(login.ok()) << login.status.message;
    EXPECT_EQ(login.value.user.id, userId);
    EXPECT_FALSE(login.value.registered);
    EXPECT_EQ(login.value.user.did, "");  // a member the old schema lacked reads as its default
    svc::Caller me{kTestApp, login.value.sessionToken, userId};
    auto data = rig.services->data.load(me, std::vector<std::string>{"user_info"});
    ASSERT_TRUE(data.ok());
    ASSERT_EQ(data.value.size(), 1u);
    EXPECT_EQ(data.value[0].value, "{\"level\":7}");
    auto credit = rig.services->wallet.apply(userId, 3 * kYuan, "test", "after-migration");
    ASSERT_TRUE(credit.ok()) << credit.status.message;
    EXPECT_EQ(credit.value.entry.balanceAfter, 3 * kYuan);
}

TEST(Migrations, AFailingStepLeavesTheFileAtThePreviousVersion) {
    TempDir dir;
    auto db = openDb(dir);
    std::vector<st::Migration> list{
        {1, "first", {"CREATE TABLE a (x BIGINT)"}},
        {2, "broken", {"CREATE TABLE b (x BIGINT)", "CREATE TABLE a (x BIGINT)"}},  // a exists: fails
    };
    EXPECT_THROW(st::migrate(*db, kStart, -1, list), st::StoreError);
    EXPECT_EQ(st::schemaVersion(*db), 1);
    auto t = tables(*db);
    EXPECT_TRUE(t.count("a"));
    EXPECT_FALSE(t.count("b")) << "the failed step's first statement was kept";
}

TEST(Migrations, AFileFromANewerServerIsRefusedWithTheVersions) {
    TempDir dir;
    auto db = openDb(dir);
    st::migrate(*db, kStart);
    db->transact(st::TxMode::Write, [&](st::Tx& tx) {
        tx.exec("INSERT INTO schema_version (version, name, applied_at) VALUES (?, 'future', 0)",
                {std::int64_t{st::latestSchemaVersion() + 1}});
    });
    try {
        st::migrate(*db, kStart);
        FAIL() << "a newer schema was accepted";
    } catch (const st::StoreError& e) {
        EXPECT_EQ(e.code(), st::StoreErrc::Schema);
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

}  // namespace
