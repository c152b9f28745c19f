#include "server/store/Sql.h"

#include "server/store/InviteSql.h"
#include "server/store/RewardSql.h"

namespace server::store {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list{
        {1,
         "accounts, sessions, configuration, user data and cache",
         {
             "CREATE TABLE users (id @ID@, app_id BIGINT NOT NULL, device_id TEXT NOT NULL, openid TEXT, "
             "unionid TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '', "
             "invite_code TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '', adid TEXT NOT NULL DEFAULT '', "
             "app_version TEXT NOT NULL DEFAULT '', coin BIGINT NOT NULL DEFAULT 0, rv_count BIGINT NOT NULL DEFAULT 0, "
             "is_black INTEGER NOT NULL DEFAULT 1, created_at BIGINT NOT NULL, update_at BIGINT NOT NULL, "
             "login_at BIGINT NOT NULL)",
             // NULLs are distinct in a unique index: accounts without an open id do not clash.
             "CREATE UNIQUE INDEX users_openid ON users (app_id, openid)",
             // Which account a device logs in to; a bind to an owned open id moves the device.
             "CREATE TABLE devices (app_id BIGINT NOT NULL, device_id TEXT NOT NULL, "
             "user_id BIGINT NOT NULL REFERENCES users (id), PRIMARY KEY (app_id, device_id))",
             "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users (id), "
             "app_id BIGINT NOT NULL, created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL)",
             "CREATE INDEX sessions_user ON sessions (user_id)",
             "CREATE TABLE config (config_key TEXT PRIMARY KEY, config_value TEXT NOT NULL, "
             "updated_at BIGINT NOT NULL)",
             "CREATE TABLE user_data (user_id BIGINT NOT NULL REFERENCES users (id), data_k TEXT NOT NULL, "
             "data_v @BYTES@ NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (user_id, data_k))",
             "CREATE TABLE user_cache (user_id BIGINT NOT NULL REFERENCES users (id), table_name TEXT NOT NULL, "
             "data_k TEXT NOT NULL, data_v @BYTES@ NOT NULL, expires_at BIGINT NOT NULL, updated_at BIGINT NOT NULL, "
             "PRIMARY KEY (user_id, table_name, data_k))",
         }},
        {2,
         "wallet and ledger",
         {
             // Amounts in units of 1e-8 yuan, the wire's exact decimal unit.
             "CREATE TABLE wallets (user_id BIGINT PRIMARY KEY REFERENCES users (id), balance BIGINT NOT NULL, "
             "total_credited BIGINT NOT NULL, updated_at BIGINT NOT NULL, CHECK (balance >= 0))",
             "CREATE TABLE ledger (id @ID@, user_id BIGINT NOT NULL REFERENCES users (id), amount BIGINT NOT NULL, "
             "balance_after BIGINT NOT NULL, reason TEXT NOT NULL, reference TEXT NOT NULL, "
             "created_at BIGINT NOT NULL, UNIQUE (user_id, reason, reference))",
             "CREATE INDEX ledger_user ON ledger (user_id, id)",
         }},
        {3,
         "device report members of the user record",
         {
             "ALTER TABLE users ADD COLUMN did TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE users ADD COLUMN device_type BIGINT NOT NULL DEFAULT 0",
             "ALTER TABLE users ADD COLUMN af_status TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE users ADD COLUMN android_id TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE users ADD COLUMN af_adset_id TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE users ADD COLUMN af_keyevent TEXT NOT NULL DEFAULT ''",
         }},
        {4,
         "withdrawal applications and their payouts",
         {
             // status 1 under way, 2 paid, 3 refused (its amount credited back); approved 0 waits
             // for the operator. answer_code is the first answer given (NULL until known).
             "CREATE TABLE withdrawals (id @ID@, user_id BIGINT NOT NULL REFERENCES users (id), "
             "app_id BIGINT NOT NULL, amount BIGINT NOT NULL, client_t BIGINT NOT NULL, openid TEXT NOT NULL, "
             "day BIGINT NOT NULL, day_seq BIGINT NOT NULL, tier_seq BIGINT NOT NULL, status INTEGER NOT NULL, "
             "approved INTEGER NOT NULL, transfer_ref TEXT NOT NULL, claimed_by TEXT, "
             "lease_until BIGINT NOT NULL DEFAULT 0, attempts BIGINT NOT NULL DEFAULT 0, answer_code BIGINT, "
             "answer_msg TEXT NOT NULL DEFAULT '', answer_message TEXT NOT NULL DEFAULT '', "
             "payment_no TEXT NOT NULL DEFAULT '', err_code TEXT NOT NULL DEFAULT '', created_at BIGINT NOT NULL, "
             "updated_at BIGINT NOT NULL, UNIQUE (user_id, amount, client_t), UNIQUE (user_id, day, day_seq), "
             "CHECK (amount > 0))",
             // A player's list reads the (user, day, slot) key backwards; the transfer reference
             // is made of the (user, amount, time) key, so it is unique without an index of its own.
             // Two applications of one day cannot take one day slot, so the tier count needs no key
             // of its own. The workers' queue holds only what they may take.
             "CREATE INDEX withdrawals_payable ON withdrawals (lease_until) WHERE status = 1 AND approved = 1",
         }},
        {5, "confirmed ad impressions and the daily video counter", sql::rewardMigration()},
        {6, "masters, apprentices and their contributions", sql::inviteMigration()},
        {7, "landing-page visits for install attribution", sql::inviteVisitMigration()},
    };
    return list;
}

}  // namespace server::store
