#pragma once
// Every statement the server runs, and the schema's history. Portable SQL only (see Db.h); a
// value always travels as a bound "?" parameter.
//
// Once-only rules are keys here, not checks in memory, so that several server processes on one
// database agree: one account per device and per WeChat open id, one ledger entry per (user,
// reason, reference), one value per user and key.

#include <cstdint>
#include <string_view>
#include <vector>

namespace server::store {

struct Migration {
    int version;
    std::string_view name;
    // "@ID@" and "@BYTES@" are replaced with the backend's spelling (Dialect).
    std::vector<std::string_view> statements;
};

// In version order, without gaps; each one runs in its own transaction.
const std::vector<Migration>& migrations();

namespace sql {

inline constexpr std::string_view kCreateSchemaVersion =
    "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT PRIMARY KEY, name TEXT NOT NULL, "
    "applied_at BIGINT NOT NULL)";
inline constexpr std::string_view kSchemaVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_version";
inline constexpr std::string_view kRecordVersion =
    "INSERT INTO schema_version (version, name, applied_at) VALUES (?, ?, ?)";

inline constexpr std::string_view kPing = "SELECT 1";

// ---- users and their identities
#define SHOPLINK_USER_COLUMNS                                                                              \
    "id, app_id, device_id, COALESCE(openid, ''), unionid, name, avatar_url, invite_code, country, adid, " \
    "app_version, coin, rv_count, is_black, created_at, update_at, login_at, did, device_type, af_status, " \
    "android_id, af_adset_id, af_keyevent"
inline constexpr std::string_view kUserById = "SELECT " SHOPLINK_USER_COLUMNS " FROM users WHERE id = ?";
#undef SHOPLINK_USER_COLUMNS
inline constexpr std::string_view kUserIdByDevice = "SELECT user_id FROM devices WHERE app_id = ? AND device_id = ?";
inline constexpr std::string_view kUserIdByOpenId = "SELECT id FROM users WHERE app_id = ? AND openid = ?";
inline constexpr std::string_view kInsertUser =
    "INSERT INTO users (app_id, device_id, app_version, country, adid, created_at, update_at, login_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
inline constexpr std::string_view kInsertDevice =
    "INSERT INTO devices (app_id, device_id, user_id) VALUES (?, ?, ?) ON CONFLICT (app_id, device_id) DO NOTHING";
inline constexpr std::string_view kMoveDevice = "UPDATE devices SET user_id = ? WHERE app_id = ? AND device_id = ?";
inline constexpr std::string_view kTouchLogin =
    "UPDATE users SET login_at = ?, update_at = ?, app_version = COALESCE(NULLIF(?, ''), app_version), "
    "country = COALESCE(NULLIF(?, ''), country), adid = COALESCE(NULLIF(?, ''), adid) WHERE id = ?";
// Only an account without an open id takes one; the unique key refuses an open id owned by another.
inline constexpr std::string_view kBindOpenId =
    "UPDATE users SET openid = ?, unionid = ?, name = COALESCE(NULLIF(?, ''), name), "
    "avatar_url = COALESCE(NULLIF(?, ''), avatar_url), update_at = ? WHERE id = ? AND openid IS NULL";
// A member the client left at its default (0 or "") keeps the stored value: the client sends
// every member of the record whether it set it or not.
inline constexpr std::string_view kUpdateUser =
    "UPDATE users SET app_version = COALESCE(NULLIF(?, ''), app_version), coin = COALESCE(NULLIF(?, 0), coin), "
    "rv_count = COALESCE(NULLIF(?, 0), rv_count), name = COALESCE(NULLIF(?, ''), name), "
    "did = COALESCE(NULLIF(?, ''), did), device_type = COALESCE(NULLIF(?, 0), device_type), "
    "af_status = COALESCE(NULLIF(?, ''), af_status), android_id = COALESCE(NULLIF(?, ''), android_id), "
    "af_adset_id = COALESCE(NULLIF(?, ''), af_adset_id), af_keyevent = COALESCE(NULLIF(?, ''), af_keyevent), "
    "update_at = ? WHERE id = ?";
inline constexpr std::string_view kSetBlack = "UPDATE users SET is_black = ?, update_at = ? WHERE id = ?";
inline constexpr std::string_view kResetCoin = "UPDATE users SET coin = 0, update_at = ? WHERE id = ?";

// ---- sessions (only a hash of the token is kept)
inline constexpr std::string_view kInsertSession =
    "INSERT INTO sessions (token_hash, user_id, app_id, created_at, expires_at) VALUES (?, ?, ?, ?, ?)";
inline constexpr std::string_view kSessionUser =
    "SELECT user_id, app_id FROM sessions WHERE token_hash = ? AND expires_at > ?";
inline constexpr std::string_view kCountSessions = "SELECT COUNT(*) FROM sessions WHERE user_id = ?";
inline constexpr std::string_view kDropExpiredSessions = "DELETE FROM sessions WHERE user_id = ? AND expires_at <= ?";
inline constexpr std::string_view kKeepNewestSessions =
    "DELETE FROM sessions WHERE user_id = ? AND token_hash NOT IN "
    "(SELECT token_hash FROM sessions WHERE user_id = ? ORDER BY created_at DESC, token_hash LIMIT ?)";

// ---- configuration
inline constexpr std::string_view kGetConfig = "SELECT config_value FROM config WHERE config_key = ?";
inline constexpr std::string_view kPutConfig =
    "INSERT INTO config (config_key, config_value, updated_at) VALUES (?, ?, ?) ON CONFLICT (config_key) "
    "DO UPDATE SET config_value = excluded.config_value, updated_at = excluded.updated_at";
inline constexpr std::string_view kSeedConfig =
    "INSERT INTO config (config_key, config_value, updated_at) VALUES (?, ?, ?) ON CONFLICT (config_key) DO NOTHING";

// ---- user data (last write wins) and the expiring cache
inline constexpr std::string_view kPutData =
    "INSERT INTO user_data (user_id, data_k, data_v, updated_at) VALUES (?, ?, ?, ?) ON CONFLICT (user_id, data_k) "
    "DO UPDATE SET data_v = excluded.data_v, updated_at = excluded.updated_at";
inline constexpr std::string_view kGetData = "SELECT data_v FROM user_data WHERE user_id = ? AND data_k = ?";
inline constexpr std::string_view kPutCache =
    "INSERT INTO user_cache (user_id, table_name, data_k, data_v, expires_at, updated_at) VALUES (?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (user_id, table_name, data_k) DO UPDATE SET data_v = excluded.data_v, "
    "expires_at = excluded.expires_at, updated_at = excluded.updated_at";
inline constexpr std::string_view kListCache =
    "SELECT data_k, data_v FROM user_cache WHERE user_id = ? AND table_name = ? AND expires_at > ? ORDER BY data_k";
inline constexpr std::string_view kPurgeCache = "DELETE FROM user_cache WHERE user_id = ? AND expires_at <= ?";

// ---- wallet and ledger
inline constexpr std::string_view kEnsureWallet =
    "INSERT INTO wallets (user_id, balance, total_credited, updated_at) VALUES (?, 0, 0, ?) "
    "ON CONFLICT (user_id) DO NOTHING";
inline constexpr std::string_view kWallet = "SELECT balance, total_credited FROM wallets WHERE user_id = ?";
inline constexpr std::string_view kLedgerByKey =
    "SELECT id, amount, balance_after, created_at FROM ledger WHERE user_id = ? AND reason = ? AND reference = ?";
// The guard is in the statement, so a concurrent writer cannot slip between a check and the
// change: (amount, credited part, now, user, amount, amount, ceiling).
inline constexpr std::string_view kApplyToWallet =
    "UPDATE wallets SET balance = balance + ?, total_credited = total_credited + ?, updated_at = ? "
    "WHERE user_id = ? AND balance + ? >= 0 AND balance + ? <= ? RETURNING balance";
inline constexpr std::string_view kInsertLedger =
    "INSERT INTO ledger (user_id, amount, balance_after, reason, reference, created_at) VALUES (?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (user_id, reason, reference) DO NOTHING RETURNING id";
inline constexpr std::string_view kLastLedger =
    "SELECT id, amount, balance_after, reason, reference, created_at FROM ledger WHERE user_id = ? "
    "ORDER BY id DESC LIMIT ?";
inline constexpr std::string_view kLedgerSum = "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM ledger WHERE user_id = ?";
inline constexpr std::string_view kResetTotalCredited =
    "UPDATE wallets SET total_credited = 0, updated_at = ? WHERE user_id = ?";
// Wallets whose balance is not the sum of their ledger (should be none).
inline constexpr std::string_view kWalletMismatches =
    "SELECT w.user_id, w.balance, COALESCE(SUM(l.amount), 0) FROM wallets w LEFT JOIN ledger l "
    "ON l.user_id = w.user_id GROUP BY w.user_id, w.balance HAVING w.balance <> COALESCE(SUM(l.amount), 0)";

}  // namespace sql
}  // namespace server::store
