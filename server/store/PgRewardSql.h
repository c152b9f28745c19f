#pragma once
// An impression's pay as PostgreSQL runs it: the rows it is decided on in one statement and every
// change in a second (data-modifying WITH, which SQLite has not). Each statement costs the server
// a bind, a plan look-up, locks and an executor set-up of its own; the changes are the ones of
// RewardSql.h and Sql.h with their guards.

#include <string_view>

namespace server::store::sql::pg {

// (user, user, day, user, user, table, key, now): always one row — the count of every video so
// far, the day's counter (videos, amount, piggy coins), the wallet (balance, credited), the live
// cache value; NULL where there is none.
inline constexpr std::string_view kPayReads =
    "SELECT (SELECT COALESCE(SUM(videos), 0) FROM ad_days WHERE user_id = ?), d.videos, d.amount, d.piggy_coins, "
    "w.balance, w.total_credited, c.data_v FROM (SELECT 1) one "
    "LEFT JOIN ad_days d ON d.user_id = ? AND d.day = ? "
    "LEFT JOIN wallets w ON w.user_id = ? "
    "LEFT JOIN user_cache c ON c.user_id = ? AND c.table_name = ? AND c.data_k = ? AND c.expires_at > ?";

// The count, the paid mark, the credit, its ledger entry (whose balance is the credit's) and the
// client's counter: (user, day, amount, coins, limit, limit; amount, client value, now, day, coins,
// impression; amount, amount, now, user, amount, ceiling; amount, reason, reference, now; user,
// table, key, value, expires, now). One row: the day's videos and amount after the count, the
// balance and credited total after the credit (NULL where a guard held a change back), and how
// many rows were marked paid, entered in the ledger and written to the cache.
inline constexpr std::string_view kPayWrites =
    "WITH d AS (INSERT INTO ad_days (user_id, day, videos, amount, piggy_coins) SELECT ?, ?, 1, ?, ? WHERE ? > 0 "
    "ON CONFLICT (user_id, day) DO UPDATE SET videos = ad_days.videos + 1, "
    "amount = ad_days.amount + excluded.amount, piggy_coins = ad_days.piggy_coins + excluded.piggy_coins "
    "WHERE ad_days.videos < ? RETURNING videos, amount), "
    "m AS (UPDATE ad_callbacks SET paid_amount = ?, client_rv_value = ?, paid_at = ?, paid_day = ?, piggy_coins = ? "
    "WHERE imp_id = ? AND paid_at IS NULL RETURNING 1), "
    "w AS (UPDATE wallets SET balance = balance + ?, total_credited = total_credited + ?, updated_at = ? "
    "WHERE user_id = ? AND balance + ? <= ? RETURNING user_id, balance, total_credited), "
    "l AS (INSERT INTO ledger (user_id, amount, balance_after, reason, reference, created_at) "
    "SELECT w.user_id, ?, w.balance, ?, ?, ? FROM w ON CONFLICT (user_id, reason, reference) DO NOTHING RETURNING id), "
    "c AS (INSERT INTO user_cache (user_id, table_name, data_k, data_v, expires_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, table_name, data_k) DO UPDATE SET data_v = excluded.data_v, "
    "expires_at = excluded.expires_at, updated_at = excluded.updated_at RETURNING 1) "
    "SELECT d.videos, d.amount, w.balance, w.total_credited, (SELECT COUNT(*) FROM m), (SELECT COUNT(*) FROM l), "
    "(SELECT COUNT(*) FROM c) FROM (SELECT 1) one LEFT JOIN d ON TRUE LEFT JOIN w ON TRUE";

}  // namespace server::store::sql::pg
