#pragma once
// The server's tables as typed calls. A Queries object lives for one transaction; Store::read
// and Store::write hand one to the caller's function and commit when it returns. Every SQL
// text is in Sql.h; this file only binds and reads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "server/store/Db.h"
#include "server/store/Sql.h"

namespace server::store {

struct User {
    std::int64_t id = 0;
    std::int64_t appId = 0;
    std::string deviceId;  // the device that created the account
    std::string openid;    // "" until a WeChat account is bound
    std::string unionid;
    std::string name;
    std::string avatarUrl;
    std::string inviteCode;
    std::string country;
    std::string adid;
    std::string appVersion;
    std::int64_t coin = 0;
    std::int64_t rvCount = 0;
    int isBlack = 1;  // 2: black-listed
    std::int64_t createdAt = 0;
    std::int64_t updateAt = 0;
    std::int64_t loginAt = 0;
    std::string did;
    std::int64_t deviceType = 0;
    std::string afStatus;
    std::string androidId;
    std::string afAdsetId;
    std::string afKeyevent;
};

struct NewUser {
    std::int64_t appId = 0;
    std::string_view deviceId;
    std::string_view appVersion;
    std::string_view country;
    std::string_view adid;
};

// What a client reports about itself; members left at 0 or "" keep the stored value.
struct UserReport {
    std::string_view appVersion;
    std::int64_t coin = 0;
    std::int64_t rvCount = 0;
    std::string_view name;
    std::string_view did;
    std::int64_t deviceType = 0;
    std::string_view afStatus;
    std::string_view androidId;
    std::string_view afAdsetId;
    std::string_view afKeyevent;
};

struct WeChatIdentity {
    std::string_view openid;
    std::string_view unionid;
    std::string_view name;
    std::string_view avatarUrl;
};

struct SessionOwner {
    std::int64_t userId = 0;
    std::int64_t appId = 0;
};

struct Entry {
    std::string key;
    std::string value;
};

struct WalletState {
    std::int64_t balance = 0;         // units of 1e-8 yuan
    std::int64_t totalCredited = 0;   // sum of the positive entries since the last reset
};

struct LedgerEntry {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t amount = 0;
    std::int64_t balanceAfter = 0;
    std::string reason;
    std::string reference;
    std::int64_t createdAt = 0;
};

struct WalletMismatch {
    std::int64_t userId = 0;
    std::int64_t balance = 0;
    std::int64_t ledgerSum = 0;
};

class Queries {
public:
    explicit Queries(Tx& tx) : tx_(tx) {}
    // The transaction under these calls, for the query sets of other areas (WithdrawQueries).
    Tx& tx() { return tx_; }

    bool ping();  // the database answers

    // users
    std::optional<User> user(std::int64_t id);
    // A row of sql::kUserById, for callers that batch the statement (Tx::execAll).
    static User userOf(const Row& r);
    std::optional<std::int64_t> userIdByDevice(std::int64_t appId, std::string_view deviceId);
    std::optional<std::int64_t> userIdByOpenId(std::int64_t appId, std::string_view openid);
    std::int64_t insertUser(const NewUser& user, std::int64_t now);
    // False when the device already has an account (a concurrent first login won).
    bool insertDevice(std::int64_t appId, std::string_view deviceId, std::int64_t userId);
    void moveDevice(std::int64_t appId, std::string_view deviceId, std::int64_t userId);
    void touchLogin(std::int64_t userId, std::string_view appVersion, std::string_view country, std::string_view adid,
                    std::int64_t now);
    // False when the account already has an open id. A concurrent owner of the open id makes the
    // statement fail with StoreErrc::Conflict (the transaction re-runs and finds the owner).
    bool bindOpenId(std::int64_t userId, const WeChatIdentity& id, std::int64_t now);
    bool updateUser(std::int64_t userId, const UserReport& report, std::int64_t now);
    bool setBlack(std::int64_t userId, int isBlack, std::int64_t now);
    void resetCoin(std::int64_t userId, std::int64_t now);

    // sessions
    void insertSession(std::string_view tokenHash, std::int64_t userId, std::int64_t appId, std::int64_t now,
                       std::int64_t expiresAt);
    std::optional<SessionOwner> sessionOwner(std::string_view tokenHash, std::int64_t now);
    std::int64_t sessionCount(std::int64_t userId);
    void pruneSessions(std::int64_t userId, std::int64_t now, int keep);

    // configuration
    std::optional<std::string> config(std::string_view key);
    void putConfig(std::string_view key, std::string_view value, std::int64_t now);
    bool seedConfig(std::string_view key, std::string_view value, std::int64_t now);

    // user data and cache
    void putData(std::int64_t userId, std::string_view key, std::string_view value, std::int64_t now);
    std::optional<std::string> data(std::int64_t userId, std::string_view key);
    void putCache(std::int64_t userId, std::string_view table, std::string_view key, std::string_view value,
                  std::int64_t expiresAt, std::int64_t now);
    std::vector<Entry> cache(std::int64_t userId, std::string_view table, std::int64_t now);
    void purgeCache(std::int64_t userId, std::int64_t now);

    // wallet and ledger
    void ensureWallet(std::int64_t userId, std::int64_t now);
    std::optional<WalletState> wallet(std::int64_t userId);
    std::optional<LedgerEntry> ledgerEntry(std::int64_t userId, std::string_view reason, std::string_view reference);
    // The new balance, or null when it would leave [0, ceiling].
    std::optional<std::int64_t> applyToWallet(std::int64_t userId, std::int64_t amount, std::int64_t ceiling,
                                              std::int64_t now);
    // The new entry's id, or null when (user, reason, reference) is taken.
    std::optional<std::int64_t> insertLedger(const LedgerEntry& entry);
    std::vector<LedgerEntry> lastLedger(std::int64_t userId, int count);
    std::int64_t ledgerSum(std::int64_t userId);
    void resetTotalCredited(std::int64_t userId, std::int64_t now);
    std::vector<WalletMismatch> walletMismatches();

private:
    Tx& tx_;
};

class Store {
public:
    explicit Store(std::unique_ptr<Db> db) : db_(std::move(db)) {}

    Db& db() { return *db_; }

    // f(Queries&) inside one transaction; its result is returned. See Db::transact for re-runs.
    template <class F>
    auto read(F&& f) {
        return run(TxMode::Read, std::forward<F>(f));
    }
    template <class F>
    auto write(F&& f) {
        return run(TxMode::Write, std::forward<F>(f));
    }

private:
    template <class F>
    auto run(TxMode mode, F&& f) {
        using R = std::invoke_result_t<F&, Queries&>;
        if constexpr (std::is_void_v<R>) {
            db_->transact(mode, [&](Tx& tx) {
                Queries q(tx);
                f(q);
            });
        } else {
            std::optional<R> out;
            db_->transact(mode, [&](Tx& tx) {
                Queries q(tx);
                out.emplace(f(q));
            });
            return std::move(*out);
        }
    }

    std::unique_ptr<Db> db_;
};

// Brings the schema up to `upTo` (default: the newest this program knows), one transaction per
// migration; safe when several processes start at once. Returns the version in force. Throws
// StoreError(Schema) for a database newer than this program. `list` is for tests of the runner.
int migrate(Db& db, std::int64_t now, int upTo = -1, const std::vector<Migration>& list = migrations());
int latestSchemaVersion();
int schemaVersion(Db& db);

}  // namespace server::store
