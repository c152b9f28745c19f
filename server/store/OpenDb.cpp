/*
 * Turns the options into an open, migrated database. The URL text picks the backend, a build
 * switch decides whether PostgreSQL is available, and migration runs before the handle is
 * returned, so a failure in either step reaches the caller as an exception instead of a half-ready
 * database.
 */
#include "server/store/OpenDb.h"

#include "server/store/SqliteDb.h"
#include "server/store/Store.h"
#ifdef SHOPLINK_HAVE_POSTGRESQL
#include "server/store/PgDb.h"
#endif

namespace server::store {

bool isPostgresUrl(std::string_view url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

bool postgresAvailable() {
#ifdef SHOPLINK_HAVE_POSTGRESQL
    return true;
#else
    return false;
#endif
}

int migrateShared(Db& db, std::int64_t now) {
#ifdef SHOPLINK_HAVE_POSTGRESQL
    // The migration lock is PgDb's own, not part of Db, hence the cast; other backends fall
    // through to the plain call.
    if (auto* pg = dynamic_cast<PgDb*>(&db)) {
        int version = 0;
        pg->withMigrationLock([&] { version = migrate(db, now); });
        return version;
    }
#endif
    // SQLite's write lock already makes the migrations of processes starting together take turns.
    return migrate(db, now);
}

std::unique_ptr<Db> openDb(const OpenOptions& options, std::int64_t now) {
    std::unique_ptr<Db> db;
    if (!isPostgresUrl(options.url) && options.url.find("://") != std::string::npos) {
        // A misspelt scheme would otherwise become the name of a new SQLite file.
        throw StoreError(StoreErrc::Other, "unknown database URL scheme in " +
                                               options.url.substr(0, options.url.find("://") + 3) +
                                               "... (postgresql:// or a SQLite file path)");
    }
    if (options.url.empty() || !isPostgresUrl(options.url)) {
        std::string path = options.url.empty() ? options.sqlitePath : options.url;
        db = std::make_unique<SqliteDb>(SqliteOptions{path, options.busyTimeoutMs, options.connections});
    } else {
#ifdef SHOPLINK_HAVE_POSTGRESQL
        PgOptions pg;
        pg.conninfo = options.url;
        pg.poolSize = options.connections;
        pg.schema = options.schema;
        db = std::make_unique<PgDb>(std::move(pg));
#else
        throw StoreError(StoreErrc::Other, "this server was built without PostgreSQL (libpq): cannot open " +
                                               options.url.substr(0, options.url.find("://") + 3) + "...");
#endif
    }
    migrateShared(*db, now);
    return db;
}

}  // namespace server::store
