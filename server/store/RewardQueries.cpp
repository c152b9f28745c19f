/*
 * Runs the reward statements on the caller's transaction and turns their outcome into results.
 * Guards sit in the SQL, so a refused change shows up as no changed row or no returned row, which
 * becomes false or null here. A refusal does not undo earlier steps: the caller decides whether
 * the transaction goes on.
 */
#include "server/store/RewardQueries.h"

#include "server/store/RewardSql.h"

namespace server::store {

namespace {

// Keeps the first row's first column; null means the statement returned no row, which countVideo
// passes on as "limit reached".
std::optional<std::int64_t> firstInt(Tx& tx, std::string_view sql, std::initializer_list<Param> params) {
    std::optional<std::int64_t> out;
    tx.exec(sql, params, [&](const Row& r) {
        if (!out) out = r.i64(0);
    });
    return out;
}

}  // namespace

bool RewardQueries::insertCallback(const AdCallbackRow& c) {
    return tx_.exec(sql::kInsertAdCallback, {std::string_view(c.impId), c.userId, std::string_view(c.placement),
                                             c.revenue, c.eventAt, std::string_view(c.keyId),
                                             std::int64_t{c.isTest ? 1 : 0}, c.receivedAt}) == 1;
}

// Reads by position, so the order must match the column list of kAdCallback; the last two columns
// arrive as -1 while unpaid.
AdCallbackRow RewardQueries::callbackOf(const Row& r) {
    return AdCallbackRow{r.text(0), r.i64(1), r.text(2), r.i64(3), r.i64(4),
                         r.text(5), r.i64(6) != 0, r.i64(7), r.i64(8), r.i64(9)};
}

std::optional<AdCallbackRow> RewardQueries::callback(std::string_view impId) {
    std::optional<AdCallbackRow> out;
    tx_.exec(sql::kAdCallback, {impId}, [&](const Row& r) { out = callbackOf(r); });
    return out;
}

bool RewardQueries::markPaid(std::string_view impId, const AdPaid& p, std::int64_t now) {
    return tx_.exec(sql::kMarkAdPaid, {p.amount, p.clientValue, now, p.day, p.piggyCoins, impId}) == 1;
}

// The limit is bound twice, once for a new row and once for raising an existing one. With limit 2
// the calls give 1, 2, then null; with limit 0 even the first gives null.
std::optional<std::int64_t> RewardQueries::countVideo(std::int64_t userId, std::int64_t day, std::int64_t limit) {
    return firstInt(tx_, sql::kCountAdVideo, {userId, day, limit, limit});
}

std::optional<AdDayTotals> RewardQueries::countPaidVideo(std::int64_t userId, std::int64_t day, std::int64_t limit,
                                                         std::int64_t amount, std::int64_t piggyCoins) {
    std::optional<AdDayTotals> out;
    tx_.exec(sql::kCountPaidAdVideo, {userId, day, amount, piggyCoins, limit, limit},
             [&](const Row& r) { out = AdDayTotals{r.i64(0), r.i64(1), r.i64(2)}; });
    return out;
}

// The amount is bound three times: balance, credited total and ceiling check. With balance 90 and
// ceiling 100, a credit of 10 lands and 11 returns null.
std::optional<WalletState> RewardQueries::creditWallet(std::int64_t userId, std::int64_t amount, std::int64_t ceiling,
                                                       std::int64_t now) {
    std::optional<WalletState> out;
    tx_.exec(sql::kCreditWallet, {amount, amount, now, userId, amount, ceiling},
             [&](const Row& r) { out = WalletState{r.i64(0), r.i64(1)}; });
    return out;
}

// An entry whose expiry equals now is already gone.
std::optional<std::string> RewardQueries::cacheValue(std::int64_t userId, std::string_view table, std::string_view key,
                                                     std::int64_t now) {
    std::optional<std::string> out;
    tx_.exec(sql::kCacheValue, {userId, table, key, now}, [&](const Row& r) { out = r.text(0); });
    return out;
}

std::int64_t RewardQueries::dayVideos(std::int64_t userId, std::int64_t day) {
    return firstInt(tx_, sql::kAdDayVideos, {userId, day}).value_or(0);
}

std::int64_t RewardQueries::allVideos(std::int64_t userId) {
    return firstInt(tx_, sql::kAdAllVideos, {userId}).value_or(0);
}

AdDayTotals RewardQueries::dayPaid(std::int64_t userId, std::int64_t day) {
    AdDayTotals out;
    tx_.exec(sql::kAdDayPaid, {userId, day}, [&](const Row& r) { out = {r.i64(0), r.i64(1), r.i64(2)}; });
    return out;
}

// Creates the day's row with 0 videos if needed, so these coins use up none of the video limit.
void RewardQueries::addDayPiggy(std::int64_t userId, std::int64_t day, std::int64_t piggyCoins) {
    tx_.exec(sql::kAddAdDayPiggy, {userId, day, piggyCoins});
}

// Only updates, and leaves the video count alone: the day's row must exist already, or nothing is
// recorded.
void RewardQueries::addDayPaid(std::int64_t userId, std::int64_t day, std::int64_t amount, std::int64_t piggyCoins) {
    tx_.exec(sql::kAddAdDayPaid, {amount, piggyCoins, userId, day});
}

}  // namespace server::store
