/*
 * Gives the invite tables typed rows and calls that share the transaction of the Queries object
 * they are built on, so their writes commit or roll back with the rest of it. A rule that counts
 * before it inserts calls holdUser first, then reads, then inserts. Duplicates come back as a
 * false result, and days and times are supplied by the caller.
 */
#pragma once
// Masters, apprentices and contributions as typed calls inside one transaction (the SQL is in
// InviteSql.h). Amounts are contribution coins.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/Db.h"
#include "server/store/Store.h"

namespace server::store {

// The numbers are stored in the kind column, whose CHECK admits 1 to 3: renumbering would change
// the meaning of booked rows.
enum class ContributionKind : int { Apprentice = 1, GrandApprentice = 2, Once = 3 };

struct Relation {
    std::int64_t masterId = 0;
    std::int64_t createdAt = 0;
};

struct ApprenticeRow {
    std::int64_t id = 0;
    std::string name;
    std::string avatarUrl;
    std::int64_t createdAt = 0;
};

struct NewContribution {
    std::int64_t fromId = 0;
    std::int64_t masterId = 0;
    ContributionKind kind = ContributionKind::Apprentice;
    std::int64_t day = 0;
    std::int64_t clientT = 0;
    // Must be above 0: the table's CHECK rejects zero as an error, not as the false of a
    // duplicate.
    std::int64_t amount = 0;
};

struct ContributorTotal {
    std::int64_t fromId = 0;
    ContributionKind kind = ContributionKind::Apprentice;
    std::int64_t amount = 0;
};

struct DayAmount {
    std::int64_t fromId = 0;
    std::int64_t amount = 0;
};

struct DayTotal {
    std::int64_t day = 0;
    ContributionKind kind = ContributionKind::Apprentice;
    std::int64_t amount = 0;
};

// One row per contributor even with several kinds that day: kind 1 with 30 and kind 3 with 100
// give kind 1, amount 130.
struct RankingRow {
    std::int64_t fromId = 0;
    std::string name;
    ContributionKind kind = ContributionKind::Apprentice;
    std::int64_t amount = 0;
};

class InviteQueries {
public:
    explicit InviteQueries(Queries& q) : tx_(q.tx()) {}

    // See kHoldUser in InviteSql.h.
    void holdUser(std::int64_t userId);
    // False when the apprentice has a master already.
    bool insertRelation(std::int64_t apprenticeId, std::int64_t masterId, std::int64_t now);
    std::optional<Relation> relationOf(std::int64_t apprenticeId);
    std::vector<ApprenticeRow> apprentices(std::int64_t masterId);
    std::int64_t apprenticeCount(std::int64_t masterId);
    // Joins relations to themselves: if B's master is A and C's master is B, C counts for A.
    std::int64_t grandApprenticeCount(std::int64_t masterId);

    // False when (from, master, kind, client time) is booked already.
    bool insertContribution(const NewContribution& c, std::int64_t now);
    std::optional<std::int64_t> bookedAmount(std::int64_t fromId, std::int64_t masterId, ContributionKind kind,
                                             std::int64_t clientT);
    std::int64_t count(std::int64_t fromId, std::int64_t masterId, ContributionKind kind);
    std::int64_t dayCount(std::int64_t fromId, std::int64_t masterId, ContributionKind kind, std::int64_t day);
    std::vector<ContributorTotal> totalsByContributor(std::int64_t masterId);
    std::vector<DayAmount> dayAmounts(std::int64_t masterId, std::int64_t day);
    std::vector<DayTotal> totalsByDay(std::int64_t masterId);
    std::vector<RankingRow> dayRanking(std::int64_t masterId, std::int64_t day, int limit, int offset);
    std::int64_t dayRankingCount(std::int64_t masterId, std::int64_t day);

    void insertVisit(std::string_view address, std::int64_t inviterId, std::int64_t now);
    // A visit exactly at since still counts, and pruneVisits keeps one exactly at before, so the
    // same cutoff suits both.
    std::optional<std::int64_t> latestVisit(std::string_view address, std::int64_t since);
    void pruneVisits(std::int64_t before);

private:
    Tx& tx_;
};

}  // namespace server::store
