#pragma once
// The statements of masters, apprentices and the contributions apprentices earn for their
// masters (portable SQL, see Db.h).
//
// Once-only rules are keys: one master per apprentice (the relation's primary key, so two binds
// racing for one apprentice cannot both land); one contribution per (apprentice, master, kind,
// client time), so a report the network delivers twice is booked once; the one-time contribution
// always carries client time 0, so it is booked once per apprentice and master.

#include <string_view>
#include <vector>

namespace server::store::sql {

inline const std::vector<std::string_view>& inviteMigration() {
    static const std::vector<std::string_view> statements{
        "CREATE TABLE invite_relations (apprentice_id BIGINT PRIMARY KEY REFERENCES users (id), "
        "master_id BIGINT NOT NULL REFERENCES users (id), created_at BIGINT NOT NULL, "
        "CHECK (apprentice_id <> master_id))",
        "CREATE INDEX invite_relations_master ON invite_relations (master_id, created_at)",
        // kind: 1 a video of an apprentice, 2 a video of a grand-apprentice, 3 the one-time amount.
        // amount: contribution coins. day: the server day it was booked on.
        "CREATE TABLE invite_contributions (id @ID@, master_id BIGINT NOT NULL REFERENCES users (id), "
        "from_id BIGINT NOT NULL REFERENCES users (id), kind INTEGER NOT NULL, amount BIGINT NOT NULL, "
        "day BIGINT NOT NULL, client_t BIGINT NOT NULL, created_at BIGINT NOT NULL, "
        "UNIQUE (from_id, master_id, kind, client_t), CHECK (amount > 0), CHECK (kind IN (1, 2, 3)))",
        "CREATE INDEX invite_contributions_master_day ON invite_contributions (master_id, day)",
    };
    return statements;
}

// Landing-page visits for the install-attribution stand-in: who invited, from which address, when.
inline const std::vector<std::string_view>& inviteVisitMigration() {
    static const std::vector<std::string_view> statements{
        "CREATE TABLE invite_visits (id @ID@, address TEXT NOT NULL, inviter_id BIGINT NOT NULL REFERENCES users (id), "
        "visited_at BIGINT NOT NULL)",
        "CREATE INDEX invite_visits_address ON invite_visits (address, visited_at)",
    };
    return statements;
}

inline constexpr std::string_view kInsertVisit =
    "INSERT INTO invite_visits (address, inviter_id, visited_at) VALUES (?, ?, ?)";
// (address, since): the newest visit from the address since then.
inline constexpr std::string_view kLatestVisit =
    "SELECT inviter_id FROM invite_visits WHERE address = ? AND visited_at >= ? ORDER BY visited_at DESC, id DESC "
    "LIMIT 1";
inline constexpr std::string_view kPruneVisits = "DELETE FROM invite_visits WHERE visited_at < ?";

// Takes the user's row for the rest of the transaction: rules that count and then insert (a day's
// cap, the loop check of a bind) stay exact when the database isolates by snapshot, because two
// transactions that took one row cannot both commit.
inline constexpr std::string_view kHoldUser = "UPDATE users SET id = id WHERE id = ?";

inline constexpr std::string_view kInsertRelation =
    "INSERT INTO invite_relations (apprentice_id, master_id, created_at) VALUES (?, ?, ?) "
    "ON CONFLICT (apprentice_id) DO NOTHING";
inline constexpr std::string_view kRelationOf =
    "SELECT master_id, created_at FROM invite_relations WHERE apprentice_id = ?";
// The master's apprentices in the order they came, with their names.
inline constexpr std::string_view kApprentices =
    "SELECT r.apprentice_id, u.name, u.avatar_url, r.created_at FROM invite_relations r "
    "JOIN users u ON u.id = r.apprentice_id WHERE r.master_id = ? ORDER BY r.created_at, r.apprentice_id";
inline constexpr std::string_view kApprenticeCount = "SELECT COUNT(*) FROM invite_relations WHERE master_id = ?";
inline constexpr std::string_view kGrandApprenticeCount =
    "SELECT COUNT(*) FROM invite_relations g JOIN invite_relations r ON g.master_id = r.apprentice_id "
    "WHERE r.master_id = ?";
// (from, master, kind, day, client time, amount, now): no row changes when the key is taken.
inline constexpr std::string_view kInsertContribution =
    "INSERT INTO invite_contributions (from_id, master_id, kind, day, client_t, amount, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (from_id, master_id, kind, client_t) DO NOTHING";
inline constexpr std::string_view kContributionCount =
    "SELECT COUNT(*) FROM invite_contributions WHERE from_id = ? AND master_id = ? AND kind = ?";
inline constexpr std::string_view kContributionDayCount =
    "SELECT COUNT(*) FROM invite_contributions WHERE from_id = ? AND master_id = ? AND kind = ? AND day = ?";
inline constexpr std::string_view kContributionAmount =
    "SELECT amount FROM invite_contributions WHERE from_id = ? AND master_id = ? AND kind = ? AND client_t = ?";
// A master's totals by contributor: (from, kind, sum).
inline constexpr std::string_view kTotalsByContributor =
    "SELECT from_id, kind, CAST(SUM(amount) AS BIGINT) FROM invite_contributions WHERE master_id = ? GROUP BY from_id, kind";
// One day's amounts to a master in booking order: (from, amount).
inline constexpr std::string_view kDayAmounts =
    "SELECT from_id, amount FROM invite_contributions WHERE master_id = ? AND day = ? ORDER BY id";
// A master's days, newest first: (day, kind, sum).
inline constexpr std::string_view kTotalsByDay =
    "SELECT day, kind, CAST(SUM(amount) AS BIGINT) FROM invite_contributions WHERE master_id = ? GROUP BY day, kind "
    "ORDER BY day DESC";
// One day's contributors to a master with their names, most first: (from, name, kind, sum).
inline constexpr std::string_view kDayRanking =
    "SELECT c.from_id, u.name, MIN(c.kind), CAST(SUM(c.amount) AS BIGINT) AS total FROM invite_contributions c "
    "JOIN users u ON u.id = c.from_id WHERE c.master_id = ? AND c.day = ? GROUP BY c.from_id, u.name "
    "ORDER BY total DESC, c.from_id LIMIT ? OFFSET ?";
inline constexpr std::string_view kDayRankingCount =
    "SELECT COUNT(DISTINCT from_id) FROM invite_contributions WHERE master_id = ? AND day = ?";

}  // namespace server::store::sql
