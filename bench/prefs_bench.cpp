// What Prefs costs on top of SQLite for the write the game does most (saving a string value):
// Prefs::setString against a bare prepared INSERT OR REPLACE with the same durability pragmas,
// on the same file system. Repetitions are interleaved so drift in disk speed hits both alike;
// the closing line gives the ratio of the medians (goal: at most 1.2).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioBench.h"
#include "engine/store/Prefs.h"

namespace {

namespace fs = std::filesystem;

const fs::path& benchDir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::perror("mkdtemp");
        return fs::path(pattern);
    }();
    return dir;
}

// Same keys and value for both sides, built up front so neither loop pays for formatting.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 256; ++i) k.push_back("shop.item." + std::to_string(i) + ".note");
        return k;
    }();
    return all;
}

const std::string kValue(200, 'v');

void prefsSetString(benchmark::State& state) {
    engine::Prefs prefs(benchDir() / "prefs.db");
    if (!prefs.isOpen()) {
        state.SkipWithError("cannot open prefs");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        if (!prefs.setString(keys()[i++ % keys().size()], kValue)) {
            state.SkipWithError("setString failed");
            break;
        }
    }
}

void sqliteInsertOrReplace(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const std::string file = (benchDir() / "bare.db").string();
    bool ready = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                 sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
                              " WITHOUT ROWID",
                              nullptr, nullptr, nullptr) == SQLITE_OK &&
                 sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &stmt,
                                    nullptr) == SQLITE_OK;
    if (!ready) state.SkipWithError(sqlite3_errmsg(db));
    std::size_t i = 0;
    for (auto _ : state) {
        if (!ready) break;
        const std::string& key = keys()[i++ % keys().size()];
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, kValue.data(), static_cast<int>(kValue.size()), SQLITE_STATIC);
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

BENCHMARK(prefsSetString)->UseRealTime();
BENCHMARK(sqliteInsertOrReplace)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!benchsupport::initInterleaved(argc, argv)) return 1;
    benchsupport::RatioReporter reporter("prefsSetString", "sqliteInsertOrReplace", "Prefs::setString", "bare INSERT OR REPLACE");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
    return 0;
}
