#pragma once
// Which backend a server runs on, from one text: empty (or a file path) is the embedded SQLite
// file, "postgresql://..." (or "postgres://...") a PostgreSQL database shared by several server
// processes. Opening also brings the schema up to date, so every caller gets the same start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/store/Db.h"

namespace server::store {

struct OpenOptions {
    std::string url;          // "" for SQLite at sqlitePath
    std::string sqlitePath;   // the file when url is empty
    int busyTimeoutMs = 5000; // SQLite's wait for another process's write lock
    int connections = 8;      // pool size, either backend
    std::string schema;       // PostgreSQL only: the schema the tables live in ("" the default)
};

bool isPostgresUrl(std::string_view url);
// True when this program was built with the PostgreSQL backend.
bool postgresAvailable();

// The database, migrated to the newest schema; throws StoreError with a text for the operator
// (never showing a password).
std::unique_ptr<Db> openDb(const OpenOptions& options, std::int64_t now);

// The migrations, run so that several processes starting at once apply each one once.
int migrateShared(Db& db, std::int64_t now);

}  // namespace server::store
