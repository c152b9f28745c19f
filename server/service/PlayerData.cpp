/*
 * Saves and loads a user's own entries and expiring cache tables. Each call checks counts, names
 * and sizes before it opens a transaction, then checks the session inside the transaction that
 * does the work, so a refused caller's request touches no entry. The clock is read once per call,
 * outside the transaction, and that one time serves the session check, the stamps and the expiry
 * alike.
 */
#include "server/service/PlayerData.h"

#include <array>
#include <optional>

#include "server/service/Accounts.h"
#include "server/service/Guard.h"

namespace server::service {

// Stops at the first bad entry and refuses the whole request. The callers run it before any write,
// so an oversized entry never leaves half of a request saved.
Status PlayerData::checkEntries(std::span<const EntryView> entries) const {
    if (entries.size() > options_.maxEntriesPerRequest)
        return Status::error(Code::BadRequest, "more than " + std::to_string(options_.maxEntriesPerRequest) +
                                                   " entries in one request");
    for (const EntryView& e : entries) {
        if (Status s = checkText("data_k", e.key, options_.maxKeyBytes, false); !s.ok()) return s;
        // The message quotes at most 64 bytes of the key.
        if (e.value.size() > options_.maxValueBytes)
            return Status::error(Code::TooLarge, "data_v of " + std::string(e.key.substr(0, 64)) + " is longer than " +
                                                     std::to_string(options_.maxValueBytes) + " bytes");
    }
    return Status::success();
}

Outcome<int> PlayerData::save(const Caller& caller, std::span<const EntryView> entries) {
    using R = Outcome<int>;
    if (Status s = checkEntries(entries); !s.ok()) return R::failure(std::move(s));
    return guarded("save user data", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            // A key given twice is put twice: the later value stands, and the answer counts both.
            for (const EntryView& e : entries) q.putData(caller.userId, e.key, e.value, now);
            return R::success(static_cast<int>(entries.size()));
        });
    });
}

Outcome<std::vector<store::Entry>> PlayerData::load(const Caller& caller, std::span<const std::string> keys) {
    using R = Outcome<std::vector<store::Entry>>;
    if (keys.size() > options_.maxEntriesPerRequest)
        return R::failure(Code::BadRequest,
                          "more than " + std::to_string(options_.maxEntriesPerRequest) + " keys in one request");
    for (const std::string& k : keys)
        if (Status s = checkText("key", k, options_.maxKeyBytes, false); !s.ok()) return R::failure(std::move(s));
    return guarded("load user data", [&] {
        const std::int64_t now = clock_.now();
        return store_.read([&](store::Queries& q) -> R {
            // The values travel with the session's look-up (one round trip on PostgreSQL).
            std::vector<std::optional<std::string>> values(keys.size());
            // Both vectors have their full length before the statements are built, so whatever
            // refers to their elements stays valid until the batch has run.
            std::vector<std::array<store::Param, 2>> params(keys.size());
            std::vector<store::Statement> reads;
            reads.reserve(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                params[i] = {caller.userId, std::string_view(keys[i])};
                // The callback runs only for a row that was found; a key without one leaves its
                // slot empty.
                reads.push_back({store::sql::kGetData, params[i], [&values, i](const store::Row& r) { values[i] = r.text(0); }});
            }
            if (Status s = checkSession(q, caller, now, reads); !s.ok()) return R::failure(std::move(s));
            std::vector<store::Entry> out;
            // Walks the keys in the order asked: for a, b, c with nothing stored under b the
            // answer is a, c.
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (values[i]) out.push_back({keys[i], std::move(*values[i])});
            return R::success(std::move(out));
        });
    });
}

Outcome<int> PlayerData::saveCache(const Caller& caller, std::string_view table, std::int64_t hour,
                                   std::span<const EntryView> entries) {
    using R = Outcome<int>;
    if (Status s = checkText("table_name", table, options_.maxKeyBytes, false); !s.ok()) return R::failure(std::move(s));
    if (hour < 0 || hour > kMaxHours)
        return R::failure(Code::BadRequest, "hour must be 0 (until midnight) or 1 to " + std::to_string(kMaxHours));
    if (Status s = checkEntries(entries); !s.ok()) return R::failure(std::move(s));
    return guarded("save user cache", [&] {
        const std::int64_t now = clock_.now();
        // Worked out once, so all entries of a request lapse together. Hour 2 gives now + 7200;
        // the cap of 87840 hours keeps the product far inside 64 bits.
        const std::int64_t expires = hour == 0 ? nextMidnight(now, options_.dayUtcOffsetMinutes) : now + hour * 3600;
        return store_.write([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            // Runs after the session check and before the puts, in the same transaction, so the
            // purge and the new entries take hold together.
            q.purgeCache(caller.userId, now);
            for (const EntryView& e : entries) q.putCache(caller.userId, table, e.key, e.value, expires, now);
            return R::success(static_cast<int>(entries.size()));
        });
    });
}

Outcome<std::vector<store::Entry>> PlayerData::loadCache(const Caller& caller, std::string_view table) {
    using R = Outcome<std::vector<store::Entry>>;
    if (Status s = checkText("table_name", table, options_.maxKeyBytes, false); !s.ok()) return R::failure(std::move(s));
    return guarded("load user cache", [&] {
        const std::int64_t now = clock_.now();
        return store_.read([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            // Passing now lets the query leave out entries that have lapsed but were not purged
            // yet, since only saveCache purges.
            return R::success(q.cache(caller.userId, table, now));
        });
    });
}

}  // namespace server::service
