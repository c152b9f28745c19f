/*
 * Binds typed arguments to the statements of Sql.h and turns their rows into structs, on the
 * transaction the Queries object was given; committing is left to the code that opened it.
 * Parameters and columns go by position, so a statement and its method here must change together.
 * Outcomes a caller should expect, such as a missing row or a taken key, come back as null or
 * false, not as an exception. The schema functions at the end take a Db instead and open their own
 * transactions, one for each migration they apply.
 */
#include "server/store/Store.h"

#include <string>

#include "server/store/Sql.h"

namespace server::store {

namespace {

// The column order is that of sql::kUserById, shared by user() and userOf(). A column inserted in
// the middle of that list would shift the ones after it without an error wherever the types still
// fit.
User readUser(const Row& r) {
    User u;
    u.id = r.i64(0);
    u.appId = r.i64(1);
    u.deviceId = r.text(2);
    u.openid = r.text(3);
    u.unionid = r.text(4);
    u.name = r.text(5);
    u.avatarUrl = r.text(6);
    u.inviteCode = r.text(7);
    u.country = r.text(8);
    u.adid = r.text(9);
    u.appVersion = r.text(10);
    u.coin = r.i64(11);
    u.rvCount = r.i64(12);
    u.isBlack = static_cast<int>(r.i64(13));
    u.createdAt = r.i64(14);
    u.updateAt = r.i64(15);
    u.loginAt = r.i64(16);
    u.did = r.text(17);
    u.deviceType = r.i64(18);
    u.afStatus = r.text(19);
    u.androidId = r.text(20);
    u.afAdsetId = r.text(21);
    u.afKeyevent = r.text(22);
    return u;
}

// First column of the first row, or null without a row; further rows are ignored. It also serves
// writing statements that return a row when they took effect, as in applyToWallet and
// insertLedger.
std::optional<std::int64_t> queryFirstInt(Tx& tx, std::string_view sql, std::initializer_list<Param> params) {
    std::optional<std::int64_t> out;
    tx.exec(sql, params, [&](const Row& r) {
        if (!out) out = r.i64(0);
    });
    return out;
}

// Fills the dialect's own wording into a migration's text, so one list of migrations serves
// different databases.
std::string expand(std::string_view text, const Dialect& d) {
    std::string out(text);
    auto replaceAll = [&](std::string_view token, std::string_view with) {
        // The search goes on behind the inserted text: a token found at 3 and replaced by 7
        // characters resumes at 10. A replacement that contained its own token would otherwise
        // loop forever.
        for (std::size_t p = out.find(token); p != std::string::npos; p = out.find(token, p + with.size()))
            out.replace(p, token.size(), with);
    };
    replaceAll("@ID@", d.autoId);
    replaceAll("@BYTES@", d.bytes);
    return out;
}

}  // namespace

// A missing row is an empty optional, which compares unequal to 1 and so gives false.
bool Queries::ping() { return queryFirstInt(tx_, sql::kPing, {}) == 1; }

// ---- users

User Queries::userOf(const Row& r) { return readUser(r); }

std::optional<User> Queries::user(std::int64_t id) {
    std::optional<User> out;
    tx_.exec(sql::kUserById, {id}, [&](const Row& r) { out = readUser(r); });
    return out;
}

std::optional<std::int64_t> Queries::userIdByDevice(std::int64_t appId, std::string_view deviceId) {
    return queryFirstInt(tx_, sql::kUserIdByDevice, {appId, deviceId});
}

std::optional<std::int64_t> Queries::userIdByOpenId(std::int64_t appId, std::string_view openid) {
    return queryFirstInt(tx_, sql::kUserIdByOpenId, {appId, openid});
}

std::int64_t Queries::insertUser(const NewUser& u, std::int64_t now) {
    auto id = queryFirstInt(tx_, sql::kInsertUser, {u.appId, u.deviceId, u.appVersion, u.country, u.adid, now, now, now});
    // The caller needs the id for the rows that refer to the user, so a missing one ends the
    // transaction's function by exception.
    if (!id) throw StoreError(StoreErrc::Other, "insert of a user returned no id");
    return *id;
}

bool Queries::insertDevice(std::int64_t appId, std::string_view deviceId, std::int64_t userId) {
    // exec's count of affected rows tells whether this call made the row.
    return tx_.exec(sql::kInsertDevice, {appId, deviceId, userId}) == 1;
}

void Queries::moveDevice(std::int64_t appId, std::string_view deviceId, std::int64_t userId) {
    // The new owner is bound first, unlike in insertDevice: the values follow the statement's
    // placeholders, not the argument list.
    tx_.exec(sql::kMoveDevice, {userId, appId, deviceId});
}

void Queries::touchLogin(std::int64_t userId, std::string_view appVersion, std::string_view country,
                         std::string_view adid, std::int64_t now) {
    tx_.exec(sql::kTouchLogin, {now, now, appVersion, country, adid, userId});
}

bool Queries::bindOpenId(std::int64_t userId, const WeChatIdentity& id, std::int64_t now) {
    return tx_.exec(sql::kBindOpenId, {id.openid, id.unionid, id.name, id.avatarUrl, now, userId}) == 1;
}

bool Queries::updateUser(std::int64_t userId, const UserReport& r, std::int64_t now) {
    // Zeros and empty strings are bound as they come; keeping the stored value for them is the
    // statement's part. A report therefore cannot set coin to 0, which is what resetCoin is for.
    return tx_.exec(sql::kUpdateUser, {r.appVersion, r.coin, r.rvCount, r.name, r.did, r.deviceType, r.afStatus,
                                       r.androidId, r.afAdsetId, r.afKeyevent, now, userId}) == 1;
}

bool Queries::setBlack(std::int64_t userId, int isBlack, std::int64_t now) {
    return tx_.exec(sql::kSetBlack, {std::int64_t{isBlack}, now, userId}) == 1;
}

void Queries::resetCoin(std::int64_t userId, std::int64_t now) { tx_.exec(sql::kResetCoin, {now, userId}); }

// ---- sessions

void Queries::insertSession(std::string_view tokenHash, std::int64_t userId, std::int64_t appId, std::int64_t now,
                            std::int64_t expiresAt) {
    tx_.exec(sql::kInsertSession, {tokenHash, userId, appId, now, expiresAt});
}

// The caller does the hashing, in the same way as for insertSession. now is bound beside the hash,
// so expiry is judged in the statement.
std::optional<SessionOwner> Queries::sessionOwner(std::string_view tokenHash, std::int64_t now) {
    std::optional<SessionOwner> out;
    tx_.exec(sql::kSessionUser, {tokenHash, now}, [&](const Row& r) { out = SessionOwner{r.i64(0), r.i64(1)}; });
    return out;
}

std::int64_t Queries::sessionCount(std::int64_t userId) {
    return queryFirstInt(tx_, sql::kCountSessions, {userId}).value_or(0);
}

void Queries::pruneSessions(std::int64_t userId, std::int64_t now, int keep) {
    // Expired sessions go first so that they take none of the places to keep. With keep 2 and,
    // from oldest to newest, one live and two expired sessions, the live one stays; in the reverse
    // order the expired ones would fill both places and push it out.
    tx_.exec(sql::kDropExpiredSessions, {userId, now});
    tx_.exec(sql::kKeepNewestSessions, {userId, userId, std::int64_t{keep}});
}

// ---- configuration

std::optional<std::string> Queries::config(std::string_view key) {
    // Null means there is no such key, which differs from a key stored with an empty value.
    std::optional<std::string> out;
    tx_.exec(sql::kGetConfig, {key}, [&](const Row& r) { out = r.text(0); });
    return out;
}

void Queries::putConfig(std::string_view key, std::string_view value, std::int64_t now) {
    tx_.exec(sql::kPutConfig, {key, value, now});
}

bool Queries::seedConfig(std::string_view key, std::string_view value, std::int64_t now) {
    return tx_.exec(sql::kSeedConfig, {key, value, now}) == 1;
}

// ---- user data and cache

void Queries::putData(std::int64_t userId, std::string_view key, std::string_view value, std::int64_t now) {
    // Blob binds the value as bytes while the key goes as text; putCache does the same.
    tx_.exec(sql::kPutData, {userId, key, Blob{value}, now});
}

std::optional<std::string> Queries::data(std::int64_t userId, std::string_view key) {
    std::optional<std::string> out;
    tx_.exec(sql::kGetData, {userId, key}, [&](const Row& r) { out = r.text(0); });
    return out;
}

void Queries::putCache(std::int64_t userId, std::string_view table, std::string_view key, std::string_view value,
                       std::int64_t expiresAt, std::int64_t now) {
    tx_.exec(sql::kPutCache, {userId, table, key, Blob{value}, expiresAt, now});
}

std::vector<Entry> Queries::cache(std::int64_t userId, std::string_view table, std::int64_t now) {
    std::vector<Entry> out;
    tx_.exec(sql::kListCache, {userId, table, now}, [&](const Row& r) { out.push_back({r.text(0), r.text(1)}); });
    return out;
}

void Queries::purgeCache(std::int64_t userId, std::int64_t now) { tx_.exec(sql::kPurgeCache, {userId, now}); }

// ---- wallet and ledger

void Queries::ensureWallet(std::int64_t userId, std::int64_t now) { tx_.exec(sql::kEnsureWallet, {userId, now}); }

// Null until the user has a wallet row; ensureWallet has to come first.
std::optional<WalletState> Queries::wallet(std::int64_t userId) {
    std::optional<WalletState> out;
    tx_.exec(sql::kWallet, {userId}, [&](const Row& r) { out = WalletState{r.i64(0), r.i64(1)}; });
    return out;
}

std::optional<LedgerEntry> Queries::ledgerEntry(std::int64_t userId, std::string_view reason,
                                                std::string_view reference) {
    std::optional<LedgerEntry> out;
    tx_.exec(sql::kLedgerByKey, {userId, reason, reference}, [&](const Row& r) {
        // The row brings just id, amount, balance and time; the other members are the key that was
        // searched for, copied into strings the entry owns.
        out = LedgerEntry{r.i64(0), userId, r.i64(1), r.i64(2), std::string(reason), std::string(reference), r.i64(3)};
    });
    return out;
}

std::optional<std::int64_t> Queries::applyToWallet(std::int64_t userId, std::int64_t amount, std::int64_t ceiling,
                                                   std::int64_t now) {
    // Only credits count towards the total: an amount of -300 lowers the balance and adds 0 here.
    std::int64_t credited = amount > 0 ? amount : 0;
    // Change and range test are one statement, so no other write fits between them. With ceiling
    // 1000, a balance of 900 and an amount of 200 would give 1100, so no row returns and the
    // balance stays 900. A user without a wallet gives null as well. The matching insertLedger
    // belongs in the same transaction, or balance and ledger sum drift apart.
    return queryFirstInt(tx_, sql::kApplyToWallet, {amount, credited, now, userId, amount, amount, ceiling});
}

// e.id is ignored, and balanceAfter is stored as given, so it should be what applyToWallet
// returned. A null result does not undo an applyToWallet made before it; the caller must then
// abandon the transaction, or look for the entry first.
std::optional<std::int64_t> Queries::insertLedger(const LedgerEntry& e) {
    return queryFirstInt(tx_, sql::kInsertLedger,
                    {e.userId, e.amount, e.balanceAfter, std::string_view(e.reason), std::string_view(e.reference),
                     e.createdAt});
}

std::vector<LedgerEntry> Queries::lastLedger(std::int64_t userId, int count) {
    std::vector<LedgerEntry> out;
    tx_.exec(sql::kLastLedger, {userId, std::int64_t{count}}, [&](const Row& r) {
        // The columns differ from those of ledgerEntry: reason and reference are read from the row
        // here, so the time is column 5 instead of 3.
        out.push_back(LedgerEntry{r.i64(0), userId, r.i64(1), r.i64(2), r.text(3), r.text(4), r.i64(5)});
    });
    return out;
}

// A user without entries counts as 0.
std::int64_t Queries::ledgerSum(std::int64_t userId) { return queryFirstInt(tx_, sql::kLedgerSum, {userId}).value_or(0); }

void Queries::resetTotalCredited(std::int64_t userId, std::int64_t now) {
    tx_.exec(sql::kResetTotalCredited, {now, userId});
}

std::vector<WalletMismatch> Queries::walletMismatches() {
    std::vector<WalletMismatch> out;
    tx_.exec(sql::kWalletMismatches, {}, [&](const Row& r) { out.push_back({r.i64(0), r.i64(1), r.i64(2)}); });
    return out;
}

// ---- schema

int latestSchemaVersion() { return migrations().empty() ? 0 : migrations().back().version; }

int schemaVersion(Db& db) {
    int version = 0;
    // A write transaction even to look, since the version table is created when missing; a new
    // database then reports 0. The function may run more than once, so it assigns version afresh
    // each time.
    db.transact(TxMode::Write, [&](Tx& tx) {
        tx.exec(sql::kCreateSchemaVersion);
        version = static_cast<int>(queryFirstInt(tx, sql::kSchemaVersion, {}).value_or(0));
    });
    return version;
}

int migrate(Db& db, std::int64_t now, int upTo, const std::vector<Migration>& list) {
    // The list must be in ascending order of version: its last element is taken as the newest, and
    // the loop below applies it from front to back.
    const int latest = list.empty() ? 0 : list.back().version;
    // The default -1 and values beyond the list both mean the newest. With versions 1 to 5, a
    // database at 1 and upTo 3, the loop applies 2 and 3. There is no way down: a database at 4
    // with upTo 3 stays at 4.
    if (upTo < 0 || upTo > latest) upTo = latest;
    int current = schemaVersion(db);
    // Tested before any statement of a migration runs, so a database from a newer program is left
    // at its version.
    if (current > latest) {
        throw StoreError(StoreErrc::Schema, "database schema version " + std::to_string(current) +
                                                " is newer than this server knows (" + std::to_string(latest) +
                                                "); run a newer server");
    }
    for (const Migration& m : list) {
        if (m.version <= current || m.version > upTo) continue;
        db.transact(TxMode::Write, [&](Tx& tx) {
            // Another process may have applied it since we looked.
            if (queryFirstInt(tx, sql::kSchemaVersion, {}).value_or(0) >= m.version) return;
            for (std::string_view statement : m.statements) tx.exec(expand(statement, db.dialect()));
            // Recorded in the same transaction as the statements: if one fails, neither the change
            // nor the version remains and the next start tries the migration again.
            tx.exec(sql::kRecordVersion, {std::int64_t{m.version}, m.name, now});
        });
        current = m.version;
    }
    // Read again instead of returning current, as another process may have moved the schema
    // further meanwhile.
    return schemaVersion(db);
}

}  // namespace server::store
