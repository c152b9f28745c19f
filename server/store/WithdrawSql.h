#pragma once
// The statements of withdrawal applications and their payouts (portable SQL, see Db.h).
//
// Once-only rules are keys: one application per (user, amount, client time) — the client sends
// no request id, so that triple is how a repeated request is recognised — and one slot per
// (user, day, n), so two applications of one user and day never both count as the n-th, whatever
// the backend's isolation (the loser re-runs and counts again).

#include <string_view>

namespace server::store::sql {

#define SHOPLINK_WD_COLUMNS                                                                              \
    "id, user_id, app_id, amount, client_t, openid, day, status, approved, transfer_ref, "             \
    "COALESCE(claimed_by, ''), lease_until, attempts, COALESCE(answer_code, -1), answer_msg, answer_message, " \
    "payment_no, err_code, created_at, updated_at"

inline constexpr std::string_view kWithdrawalByKey =
    "SELECT " SHOPLINK_WD_COLUMNS " FROM withdrawals WHERE user_id = ? AND amount = ? AND client_t = ?";
inline constexpr std::string_view kWithdrawalById = "SELECT " SHOPLINK_WD_COLUMNS " FROM withdrawals WHERE id = ?";
inline constexpr std::string_view kWithdrawalsOfUser =
    "SELECT " SHOPLINK_WD_COLUMNS " FROM withdrawals WHERE user_id = ? ORDER BY day DESC, day_seq DESC "
    "LIMIT ? OFFSET ?";
inline constexpr std::string_view kWithdrawalsByStatus =
    "SELECT " SHOPLINK_WD_COLUMNS " FROM withdrawals WHERE (? = 0 OR status = ?) ORDER BY id LIMIT ?";
inline constexpr std::string_view kWithdrawalsWaiting =
    "SELECT " SHOPLINK_WD_COLUMNS " FROM withdrawals WHERE status = 1 AND approved = 0 ORDER BY id LIMIT ?";
// Takes up to `limit` payable applications whose lease has lapsed (a free one has lease 0, one
// waiting for a retry the time of the retry): (worker, lease end, now, now, limit).
inline constexpr std::string_view kClaimWithdrawals =
    "UPDATE withdrawals SET claimed_by = ?, lease_until = ?, attempts = attempts + 1, updated_at = ? "
    "WHERE id IN (SELECT id FROM withdrawals WHERE status = 1 AND approved = 1 AND lease_until <= ? "
    "ORDER BY id LIMIT ?) RETURNING " SHOPLINK_WD_COLUMNS;

// Today's applications of a user, in all and of one amount: (user, day) and (user, day, amount).
// Slots are numbered 1, 2, ... and never deleted, so the highest is the count: one look-up in
// the slot key. The tier count walks the same key over the day's few rows.
inline constexpr std::string_view kDayCount =
    "SELECT COALESCE(MAX(day_seq), 0) FROM withdrawals WHERE user_id = ? AND day = ?";
inline constexpr std::string_view kDayTierCount =
    "SELECT COUNT(*) FROM withdrawals WHERE user_id = ? AND day = ? AND amount = ?";

// Both in one walk of the day's rows: (amount, user, day).
inline constexpr std::string_view kDayCounts =
    "SELECT COALESCE(MAX(day_seq), 0), COALESCE(SUM(CASE WHEN amount = ? THEN 1 ELSE 0 END), 0) "
    "FROM withdrawals WHERE user_id = ? AND day = ?";

inline constexpr std::string_view kInsertWithdrawal =
    "INSERT INTO withdrawals (user_id, app_id, amount, client_t, openid, day, day_seq, tier_seq, status, approved, "
    "transfer_ref, claimed_by, lease_until, answer_code, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
inline constexpr std::string_view kSetAnswer =
    "UPDATE withdrawals SET answer_code = ?, answer_msg = ?, answer_message = ?, updated_at = ? "
    "WHERE id = ? AND answer_code IS NULL";
// Outcomes are facts from the payment service, so they settle whoever holds the claim; only an
// application still under way changes: (payment no, now, id) and (err code, now, id).
inline constexpr std::string_view kMarkPaid =
    "UPDATE withdrawals SET status = 2, payment_no = ?, claimed_by = NULL, lease_until = 0, updated_at = ? "
    "WHERE id = ? AND status = 1 AND approved = 1";
// Paid, with the first answer "success" unless one was given: (payment no, now, id); the row after.
inline constexpr std::string_view kMarkPaidAnswered =
    "UPDATE withdrawals SET status = 2, payment_no = ?, claimed_by = NULL, lease_until = 0, updated_at = ?, "
    "answer_msg = CASE WHEN answer_code IS NULL THEN 'success' ELSE answer_msg END, "
    "answer_message = CASE WHEN answer_code IS NULL THEN '' ELSE answer_message END, "
    "answer_code = COALESCE(answer_code, 0) "
    "WHERE id = ? AND status = 1 AND approved = 1 RETURNING " SHOPLINK_WD_COLUMNS;
inline constexpr std::string_view kMarkRefused =
    "UPDATE withdrawals SET status = 3, err_code = ?, claimed_by = NULL, lease_until = 0, updated_at = ? "
    "WHERE id = ? AND status = 1";
#undef SHOPLINK_WD_COLUMNS
// An unknown outcome: the claim is let go, to be taken again after `retry at` by anyone.
inline constexpr std::string_view kReleaseClaim =
    "UPDATE withdrawals SET claimed_by = NULL, lease_until = ?, updated_at = ? "
    "WHERE id = ? AND status = 1 AND claimed_by = ?";
// A restarted worker lets go of what it held when it died (its name is stable across restarts).
inline constexpr std::string_view kReleaseWorker =
    "UPDATE withdrawals SET claimed_by = NULL, lease_until = 0, updated_at = ? WHERE status = 1 AND claimed_by = ?";
inline constexpr std::string_view kApprove =
    "UPDATE withdrawals SET approved = 1, lease_until = 0, updated_at = ? WHERE id = ? AND status = 1 AND approved = 0";
inline constexpr std::string_view kReject =
    "UPDATE withdrawals SET status = 3, err_code = ?, updated_at = ? WHERE id = ? AND status = 1 AND approved = 0";
inline constexpr std::string_view kWithdrawalTotals =
    "SELECT status, COUNT(*), COALESCE(SUM(amount), 0) FROM withdrawals GROUP BY status ORDER BY status";

}  // namespace server::store::sql
