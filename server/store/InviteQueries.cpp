/*
 * Maps typed calls onto the statements in InviteSql: each method binds its arguments, runs one
 * statement on tx_ and turns the rows into plain structs or numbers. Everything happens inside the
 * caller's transaction, so nothing is committed here and a StoreError passes straight through. As
 * that transaction may be re-run from the start, results should be used only once it has
 * committed. Arguments are bound by position, so their order has to match the placeholders in the
 * SQL.
 */
#include "server/store/InviteQueries.h"

#include "server/store/InviteSql.h"

namespace server::store {

namespace {

// Keeps column 0 of the first row and ignores later ones. No row gives nullopt, which stays
// distinct from a stored 0; the counting methods turn it into 0 themselves.
std::optional<std::int64_t> firstInt(Tx& tx, std::string_view sql, std::initializer_list<Param> params) {
    std::optional<std::int64_t> out;
    tx.exec(sql, params, [&](const Row& r) {
        if (!out) out = r.i64(0);
    });
    return out;
}

// A plain cast with no range check. The enumerator values are what the database holds, so
// renumbering ContributionKind would change the meaning of rows already stored.
ContributionKind kindOf(std::int64_t v) { return static_cast<ContributionKind>(v); }
std::int64_t kindValue(ContributionKind k) { return static_cast<std::int64_t>(k); }

}  // namespace

void InviteQueries::holdUser(std::int64_t userId) { tx_.exec(sql::kHoldUser, {userId}); }

bool InviteQueries::insertRelation(std::int64_t apprenticeId, std::int64_t masterId, std::int64_t now) {
    // True only when the statement reports exactly one changed row; a false answer means no
    // relation was added by this call.
    return tx_.exec(sql::kInsertRelation, {apprenticeId, masterId, now}) == 1;
}

std::optional<Relation> InviteQueries::relationOf(std::int64_t apprenticeId) {
    std::optional<Relation> out;
    // Each row overwrites the last, and no row leaves nullopt, meaning the user has no master on
    // record.
    tx_.exec(sql::kRelationOf, {apprenticeId}, [&](const Row& r) { out = Relation{r.i64(0), r.i64(1)}; });
    return out;
}

std::vector<ApprenticeRow> InviteQueries::apprentices(std::int64_t masterId) {
    std::vector<ApprenticeRow> out;
    tx_.exec(sql::kApprentices, {masterId},
             [&](const Row& r) { out.push_back({r.i64(0), r.text(1), r.text(2), r.i64(3)}); });
    return out;
}

std::int64_t InviteQueries::apprenticeCount(std::int64_t masterId) {
    return firstInt(tx_, sql::kApprenticeCount, {masterId}).value_or(0);
}

std::int64_t InviteQueries::grandApprenticeCount(std::int64_t masterId) {
    return firstInt(tx_, sql::kGrandApprenticeCount, {masterId}).value_or(0);
}

bool InviteQueries::insertContribution(const NewContribution& c, std::int64_t now) {
    // Five of these values are plain integers from the struct, so swapping two, such as clientT
    // and amount, would still compile and book wrong figures.
    return tx_.exec(sql::kInsertContribution,
                    {c.fromId, c.masterId, kindValue(c.kind), c.day, c.clientT, c.amount, now}) == 1;
}

std::optional<std::int64_t> InviteQueries::bookedAmount(std::int64_t fromId, std::int64_t masterId,
                                                        ContributionKind kind, std::int64_t clientT) {
    // Looks up by contributor, master, kind and clientT, without the day. The optional is passed
    // on so that a booking of 0 can be told from no booking.
    return firstInt(tx_, sql::kContributionAmount, {fromId, masterId, kindValue(kind), clientT});
}

std::int64_t InviteQueries::count(std::int64_t fromId, std::int64_t masterId, ContributionKind kind) {
    return firstInt(tx_, sql::kContributionCount, {fromId, masterId, kindValue(kind)}).value_or(0);
}

std::int64_t InviteQueries::dayCount(std::int64_t fromId, std::int64_t masterId, ContributionKind kind,
                                     std::int64_t day) {
    // Binds the same three values as count and then the day, which has to stay last.
    return firstInt(tx_, sql::kContributionDayCount, {fromId, masterId, kindValue(kind), day}).value_or(0);
}

std::vector<ContributorTotal> InviteQueries::totalsByContributor(std::int64_t masterId) {
    std::vector<ContributorTotal> out;
    // One entry per result row, in the order the statement yields them; the kind is a column of
    // its own, and nothing is merged here.
    tx_.exec(sql::kTotalsByContributor, {masterId},
             [&](const Row& r) { out.push_back({r.i64(0), kindOf(r.i64(1)), r.i64(2)}); });
    return out;
}

std::vector<DayAmount> InviteQueries::dayAmounts(std::int64_t masterId, std::int64_t day) {
    std::vector<DayAmount> out;
    tx_.exec(sql::kDayAmounts, {masterId, day}, [&](const Row& r) { out.push_back({r.i64(0), r.i64(1)}); });
    return out;
}

std::vector<DayTotal> InviteQueries::totalsByDay(std::int64_t masterId) {
    std::vector<DayTotal> out;
    tx_.exec(sql::kTotalsByDay, {masterId},
             [&](const Row& r) { out.push_back({r.i64(0), kindOf(r.i64(1)), r.i64(2)}); });
    return out;
}

std::vector<RankingRow> InviteQueries::dayRanking(std::int64_t masterId, std::int64_t day, int limit, int offset) {
    std::vector<RankingRow> out;
    // Param holds integers only as 64-bit values, so both ints are widened. Limit is bound before
    // offset: a limit of 20 with an offset of 40 asks for the third page of 20.
    tx_.exec(sql::kDayRanking, {masterId, day, std::int64_t{limit}, std::int64_t{offset}},
             [&](const Row& r) { out.push_back({r.i64(0), r.text(1), kindOf(r.i64(2)), r.i64(3)}); });
    return out;
}

std::int64_t InviteQueries::dayRankingCount(std::int64_t masterId, std::int64_t day) {
    // Takes no limit or offset, so the count does not depend on the page being shown.
    return firstInt(tx_, sql::kDayRankingCount, {masterId, day}).value_or(0);
}

void InviteQueries::insertVisit(std::string_view address, std::int64_t inviterId, std::int64_t now) {
    // address is bound as a view and not copied here, so its bytes must stay alive until exec
    // returns.
    tx_.exec(sql::kInsertVisit, {address, inviterId, now});
}

std::optional<std::int64_t> InviteQueries::latestVisit(std::string_view address, std::int64_t since) {
    // Gives nullopt when no visit matches, so a caller can tell an unknown address from an inviter
    // id.
    return firstInt(tx_, sql::kLatestVisit, {address, since});
}

void InviteQueries::pruneVisits(std::int64_t before) { tx_.exec(sql::kPruneVisits, {before}); }

}  // namespace server::store
