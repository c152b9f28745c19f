// What a balance credit costs: CommDataManager::addCurrentMoney (read the balance text, add an
// exact decimal, format "F2", write it back durably through the engine's SQLite store, log it and
// report it to analytics) against the floor under it, one bare prepared SELECT plus one INSERT OR
// REPLACE on a database with the same pragmas (WAL, synchronous=FULL) on the same file system.
// Repetitions are interleaved so drift in disk speed hits both alike; the closing line gives the
// ratio of the medians (goal: at most 1.2).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioBench.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/data/CommDataManager.h"
#include "game/framework/util/Singletons.h"
#include "protocol/Decimal.h"

namespace {

namespace fs = std::filesystem;

const fs::path& benchDir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "money-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::perror("mkdtemp");
        return fs::path(pattern);
    }();
    return dir;
}

// One headless engine for the whole run; its store lives in benchDir()/store.
std::unique_ptr<engine::Engine>& engineSlot() {
    static std::unique_ptr<engine::Engine> e;
    return e;
}

engine::Engine& gameEngine() {
    if (!engineSlot()) {
        engine::EngineConfig c;
        c.backend = engine::BackendKind::Headless;
        c.manualClock = true;
        c.dataDir = (benchDir() / "store").string();
        engineSlot() = std::make_unique<engine::Engine>(c);
    }
    return *engineSlot();
}

void addCurrentMoney(benchmark::State& state) {
    gameEngine();
    CommDataManager& comm = CommDataManager::Instance();
    const Decimal cent = *Decimal::parse("0.01");
    for (auto _ : state) {
        if (!comm.addCurrentMoney(cent)) {
            state.SkipWithError("addCurrentMoney did not store the balance");
            break;
        }
    }
}

// The bare side's connection, opened once like the engine's store so neither pays for opening.
struct BareStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    bool ready = false;

    BareStore() {
        const std::string file = (benchDir() / "bare.db").string();
        ready = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db,
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                             "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
                             " WITHOUT ROWID",
                             nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &upsert,
                                   nullptr) == SQLITE_OK;
    }
    ~BareStore() { close(); }
    void close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        select = upsert = nullptr;
        db = nullptr;
    }
};

BareStore& bareStore() {
    static BareStore store;
    return store;
}

void sqliteReadAndWrite(benchmark::State& state) {
    BareStore& bare = bareStore();
    if (!bare.ready) state.SkipWithError(bare.db ? sqlite3_errmsg(bare.db) : "cannot open bare.db");
    const std::string key = "key_comm_current_money";
    const std::string value = "12.34";
    for (auto _ : state) {
        if (!bare.ready) break;
        sqlite3_bind_text(bare.select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(bare.select);
        if (rc == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(bare.select, 0));
        sqlite3_reset(bare.select);
        sqlite3_bind_text(bare.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(bare.upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        rc = sqlite3_step(bare.upsert);
        sqlite3_reset(bare.upsert);
        if (rc != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(bare.db));
            break;
        }
    }
}

BENCHMARK(addCurrentMoney)->UseRealTime();
BENCHMARK(sqliteReadAndWrite)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!benchsupport::initInterleaved(argc, argv)) return 1;
    // The credit's log line and analytics report are part of its cost; only the terminal is spared.
    engine::Log::setEcho(false);
    auto previousSink = engine::Log::setSink([](const engine::LogRecord&) {});
    benchsupport::RatioReporter reporter("addCurrentMoney", "sqliteReadAndWrite", "addCurrentMoney", "bare SELECT + INSERT OR REPLACE");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Singletons::resetAll();
    engineSlot().reset();
    bareStore().close();
    engine::Log::setSink(std::move(previousSink));
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
    return 0;
}
