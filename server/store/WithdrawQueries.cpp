/*
 * Turns typed calls on withdrawals into the statements of WithdrawSql.h, all run on the one
 * transaction taken from the Queries object. Reads that return withdrawals go through list and
 * readWithdrawal, which rely on the shared column order. State changes carry their conditions in
 * the WHERE clause, so a call that comes too late changes no row and reports false or an empty
 * result instead of overwriting. Parameters bind by position, so each list here must follow the
 * order of the question marks in its statement.
 */
#include "server/store/WithdrawQueries.h"

#include "server/store/WithdrawSql.h"

namespace server::store {

namespace {

// The indexes are the positions in SHOPLINK_WD_COLUMNS: a column added or moved there must move
// here too. NULLs in claimed_by and answer_code arrive already replaced by "" and -1.
Withdrawal readWithdrawal(const Row& r) {
    Withdrawal w;
    w.id = r.i64(0);
    w.userId = r.i64(1);
    w.appId = r.i64(2);
    w.amount = r.i64(3);
    w.clientT = r.i64(4);
    w.openid = r.text(5);
    w.day = r.i64(6);
    w.status = static_cast<int>(r.i64(7));
    w.approved = r.i64(8) != 0;
    w.transferRef = r.text(9);
    w.claimedBy = r.text(10);
    w.leaseUntil = r.i64(11);
    w.attempts = r.i64(12);
    w.answerCode = r.i64(13);
    w.answerMsg = r.text(14);
    w.answerMessage = r.text(15);
    w.paymentNo = r.text(16);
    w.errCode = r.text(17);
    w.createdAt = r.i64(18);
    w.updatedAt = r.i64(19);
    return w;
}

// Stores "no holder" as NULL rather than "", the same form the releasing statements write.
Param textOrNull(std::string_view s) { return s.empty() ? Param{nullptr} : Param{s}; }

}  // namespace

std::vector<Withdrawal> WithdrawQueries::list(std::string_view sql, std::initializer_list<Param> params) {
    std::vector<Withdrawal> out;
    tx_.exec(sql, params, [&](const Row& r) { out.push_back(readWithdrawal(r)); });
    return out;
}

std::optional<Withdrawal> WithdrawQueries::byKey(std::int64_t userId, std::int64_t amount, std::int64_t clientT) {
    auto rows = list(sql::kWithdrawalByKey, {userId, amount, clientT});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::optional<Withdrawal> WithdrawQueries::byId(std::int64_t id) {
    auto rows = list(sql::kWithdrawalById, {id});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<Withdrawal> WithdrawQueries::ofUser(std::int64_t userId, int limit, int offset) {
    return list(sql::kWithdrawalsOfUser, {userId, std::int64_t{limit}, std::int64_t{offset}});
}

std::vector<Withdrawal> WithdrawQueries::byStatus(int status, int limit) {
    // The status is bound twice, for "? = 0 OR status = ?": with 0 the first half holds for every
    // row, with 2 only paid rows pass.
    return list(sql::kWithdrawalsByStatus, {std::int64_t{status}, std::int64_t{status}, std::int64_t{limit}});
}

std::vector<Withdrawal> WithdrawQueries::waiting(int limit) { return list(sql::kWithdrawalsWaiting, {std::int64_t{limit}}); }

std::int64_t WithdrawQueries::dayCount(std::int64_t userId, std::int64_t day) {
    std::int64_t n = 0;
    tx_.exec(sql::kDayCount, {userId, day}, [&](const Row& r) { n = r.i64(0); });
    return n;
}

std::int64_t WithdrawQueries::dayTierCount(std::int64_t userId, std::int64_t day, std::int64_t amount) {
    std::int64_t n = 0;
    tx_.exec(sql::kDayTierCount, {userId, day, amount}, [&](const Row& r) { n = r.i64(0); });
    return n;
}

WithdrawQueries::DayCounts WithdrawQueries::dayCounts(std::int64_t userId, std::int64_t day, std::int64_t amount) {
    DayCounts n;
    // The amount comes first because its placeholder stands in the SELECT list, ahead of those in
    // the WHERE clause.
    tx_.exec(sql::kDayCounts, {amount, userId, day}, [&](const Row& r) { n = {r.i64(0), r.i64(1)}; });
    return n;
}

std::int64_t WithdrawQueries::insert(const NewWithdrawal& w, std::int64_t now) {
    std::optional<std::int64_t> id;
    // An unknown answer must go in as NULL, not -1: setAnswer writes only where answer_code IS
    // NULL.
    Param answer = w.answerCode ? Param{*w.answerCode} : Param{nullptr};
    tx_.exec(sql::kInsertWithdrawal,
             {w.userId, w.appId, w.amount, w.clientT, w.openid, w.day, w.daySeq, w.tierSeq,
              std::int64_t{w.approved ? 1 : 0}, w.transferRef, textOrNull(w.claimedBy), w.leaseUntil, answer, now, now},
             [&](const Row& r) { id = r.i64(0); });
    if (!id) throw StoreError(StoreErrc::Other, "insert of a withdrawal returned no id");
    return *id;
}

// True only for the call that records the first answer; a repeat matches no row and leaves the
// stored one alone.
bool WithdrawQueries::setAnswer(std::int64_t id, std::int64_t code, std::string_view msg, std::string_view message,
                                std::int64_t now) {
    return tx_.exec(sql::kSetAnswer, {code, msg, message, now, id}) == 1;
}

std::vector<Withdrawal> WithdrawQueries::claim(std::string_view worker, std::int64_t leaseUntil, std::int64_t now,
                                               int limit) {
    // The first now stamps updated_at, the second is compared with the lease. With now 1000 and
    // leaseUntil 1060, rows with lease 0 or 1000 are taken and one with 1001 is not; those taken
    // become claimable again at 1060 if still under way.
    return list(sql::kClaimWithdrawals, {worker, leaseUntil, now, now, std::int64_t{limit}});
}

// False when the row is missing, already settled or not approved, so a second call for one payment
// changes nothing.
bool WithdrawQueries::markPaid(std::int64_t id, std::string_view paymentNo, std::int64_t now) {
    return tx_.exec(sql::kMarkPaid, {paymentNo, now, id}) == 1;
}

std::optional<Withdrawal> WithdrawQueries::markPaidAnswered(std::int64_t id, std::string_view paymentNo,
                                                           std::int64_t now) {
    auto rows = list(sql::kMarkPaidAnswered, {paymentNo, now, id});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

bool WithdrawQueries::markRefused(std::int64_t id, std::string_view errCode, std::int64_t now) {
    return tx_.exec(sql::kMarkRefused, {errCode, now, id}) == 1;
}

bool WithdrawQueries::releaseClaim(std::int64_t id, std::string_view worker, std::int64_t retryAt, std::int64_t now) {
    // retryAt goes into lease_until, which keeps claim away from the row until then. The worker
    // must still be the holder: once another has claimed the row, this returns false and that
    // claim stands.
    return tx_.exec(sql::kReleaseClaim, {retryAt, now, id, worker}) == 1;
}

// Returns how many claims were dropped; their lease becomes 0, so they can be claimed at once.
std::int64_t WithdrawQueries::releaseWorker(std::string_view worker, std::int64_t now) {
    return tx_.exec(sql::kReleaseWorker, {now, worker});
}

bool WithdrawQueries::approve(std::int64_t id, std::int64_t now) { return tx_.exec(sql::kApprove, {now, id}) == 1; }

// Works only before approval; approve and reject both require approved = 0, so whichever runs
// first makes the other return false.
bool WithdrawQueries::reject(std::int64_t id, std::string_view errCode, std::int64_t now) {
    return tx_.exec(sql::kReject, {errCode, now, id}) == 1;
}

// A status without withdrawals gets no entry, so callers can't index the result by status.
std::vector<StatusTotal> WithdrawQueries::totals() {
    std::vector<StatusTotal> out;
    tx_.exec(sql::kWithdrawalTotals, {}, [&](const Row& r) {
        out.push_back({static_cast<int>(r.i64(0)), r.i64(1), r.i64(2)});
    });
    return out;
}

}  // namespace server::store
