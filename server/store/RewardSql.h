#pragma once
// The statements of confirmed ad impressions and the daily video counter (portable SQL, see Db.h).
//
// Once-only rules are keys: one callback per impression id (the network's own id, which it may
// deliver twice), paid at most once (the row's paid_at is set by one guarded update and the
// wallet's ledger entry is keyed by the same id); one counter row per (user, server day), raised
// only while it is below the day's limit, in the same statement.

#include <string_view>
#include <vector>

namespace server::store::sql {

inline const std::vector<std::string_view>& rewardMigration() {
    static const std::vector<std::string_view> statements{
        // revenue, paid_amount: wallet units. paid_* are NULL until the impression is paid;
        // client_rv_value is what the client claimed, kept for audit only.
        "CREATE TABLE ad_callbacks (imp_id TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users (id), "
        "placement TEXT NOT NULL, revenue BIGINT NOT NULL, event_at BIGINT NOT NULL, key_id TEXT NOT NULL, "
        "is_test INTEGER NOT NULL, received_at BIGINT NOT NULL, paid_amount BIGINT, client_rv_value BIGINT, "
        "paid_at BIGINT, paid_day BIGINT, piggy_coins BIGINT, CHECK (revenue >= 0))",
        "CREATE TABLE ad_days (user_id BIGINT NOT NULL REFERENCES users (id), day BIGINT NOT NULL, "
        "videos BIGINT NOT NULL, amount BIGINT NOT NULL DEFAULT 0, piggy_coins BIGINT NOT NULL DEFAULT 0, "
        "PRIMARY KEY (user_id, day), CHECK (videos >= 0))",
    };
    return statements;
}

inline constexpr std::string_view kInsertAdCallback =
    "INSERT INTO ad_callbacks (imp_id, user_id, placement, revenue, event_at, key_id, is_test, received_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (imp_id) DO NOTHING";
inline constexpr std::string_view kAdCallback =
    "SELECT imp_id, user_id, placement, revenue, event_at, key_id, is_test, received_at, "
    "COALESCE(paid_amount, -1), COALESCE(paid_day, -1) FROM ad_callbacks WHERE imp_id = ?";
// (amount, client value, now, day, piggy coins, impression): only an unpaid one changes.
inline constexpr std::string_view kMarkAdPaid =
    "UPDATE ad_callbacks SET paid_amount = ?, client_rv_value = ?, paid_at = ?, paid_day = ?, piggy_coins = ? "
    "WHERE imp_id = ? AND paid_at IS NULL";
// (user, day, limit): the day's new count, or no row when the count is at the limit already.
inline constexpr std::string_view kCountAdVideo =
    "INSERT INTO ad_days (user_id, day, videos) SELECT ?, ?, 1 WHERE ? > 0 ON CONFLICT (user_id, day) "
    "DO UPDATE SET videos = ad_days.videos + 1 WHERE ad_days.videos < ? RETURNING videos";
// The same counting a paid video's amount and piggy-bank coins in the one statement: (user, day,
// amount, coins, limit, limit); the day's totals after it, or no row at the limit.
inline constexpr std::string_view kCountPaidAdVideo =
    "INSERT INTO ad_days (user_id, day, videos, amount, piggy_coins) SELECT ?, ?, 1, ?, ? WHERE ? > 0 "
    "ON CONFLICT (user_id, day) DO UPDATE SET videos = ad_days.videos + 1, "
    "amount = ad_days.amount + excluded.amount, piggy_coins = ad_days.piggy_coins + excluded.piggy_coins "
    "WHERE ad_days.videos < ? RETURNING videos, amount, piggy_coins";
inline constexpr std::string_view kAdDayVideos = "SELECT videos FROM ad_days WHERE user_id = ? AND day = ?";
inline constexpr std::string_view kAdAllVideos = "SELECT COALESCE(SUM(videos), 0) FROM ad_days WHERE user_id = ?";
// The day's totals, one row: kept with the count so a check reads no history.
inline constexpr std::string_view kAddAdDayPaid =
    "UPDATE ad_days SET amount = amount + ?, piggy_coins = piggy_coins + ? WHERE user_id = ? AND day = ?";
// Piggy-bank coins of a reward that is no video onto the day's totals, the day's row made when
// it has none yet: (user, day, coins).
inline constexpr std::string_view kAddAdDayPiggy =
    "INSERT INTO ad_days (user_id, day, videos, amount, piggy_coins) VALUES (?, ?, 0, 0, ?) "
    "ON CONFLICT (user_id, day) DO UPDATE SET piggy_coins = ad_days.piggy_coins + excluded.piggy_coins";
inline constexpr std::string_view kAdDayPaid =
    "SELECT videos, amount, piggy_coins FROM ad_days WHERE user_id = ? AND day = ?";
// One live entry of a user's cache table: (user, table, key, now).
inline constexpr std::string_view kCacheValue =
    "SELECT data_v FROM user_cache WHERE user_id = ? AND table_name = ? AND data_k = ? AND expires_at > ?";
// A credit to an existing wallet, within the ceiling: (amount, amount, now, user, amount, ceiling).
// The new balance and credited total, or no row (no wallet yet, or the ceiling).
inline constexpr std::string_view kCreditWallet =
    "UPDATE wallets SET balance = balance + ?, total_credited = total_credited + ?, updated_at = ? "
    "WHERE user_id = ? AND balance + ? <= ? RETURNING balance, total_credited";

}  // namespace server::store::sql
