/*
 * Binds apprentices to masters, books the contributions they report, and answers lists and
 * rankings built from those bookings. Methods that take a Caller run checkSession inside the
 * transaction that reads or writes the user's data, and work with the user id it yields. Rule
 * violations go through refuse, which counts and logs them. The refusal counters and the parsed
 * tier tables are shared between threads under mutex_. Landing pages and install attribution need
 * no session: landing records a visit by address, and attributeInstall later looks for the newest
 * one from the same address.
 */
#include "server/service/Invites.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "protocol/Fields.h"
#include "protocol/InviteRules.h"
#include "server/service/Accounts.h"
#include "server/service/Guard.h"
#include "server/store/InviteQueries.h"
#include "server/store/RewardQueries.h"
#include "server/store/WithdrawQueries.h"

namespace server::service {

namespace {

using Json = nlohmann::json;
using store::ContributionKind;
namespace inv = protocol::invite;

constexpr std::int64_t kDay = 86400;
constexpr int kPaidWithdrawal = 2;
// A chain of masters longer than this is not walked further (none can be: binds refuse loops).
constexpr int kMaxChain = 100000;

// C++ division rounds toward zero, which would put the moments just before the epoch into day 0.
// With the correction, -1 / 86400 gives -1. It holds for a positive divisor only.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Ids and sums are 64-bit here but int in the protocol records. Values outside the range saturate
// instead of wrapping: 3000000000 becomes 2147483647.
int clampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reads at most 1000 applications in one query and stops at the first paid one. disciples calls
// this once per apprentice, so its cost grows with the length of that list.
bool paidWithdrawal(store::Queries& q, std::int64_t userId) {
    // A user's applications are few; the newest are the likeliest to be paid.
    for (const auto& w : store::WithdrawQueries(q).ofUser(userId, 1000, 0))
        if (w.status == kPaidWithdrawal) return true;
    return false;
}

}  // namespace

// Counts whole local days since 1970-01-01. With an offset of 480 minutes, t = 57599 is still day
// 0, while t = 57600 (16:00 UTC) shifts to 86400 and starts day 1. Stored day numbers depend on
// this offset, so changing it moves the borders for new bookings but not for old ones.
std::int64_t Invites::serverDay(std::int64_t t) const {
    return floorDiv(t + std::int64_t{service_.dayUtcOffsetMinutes} * 60, kDay);
}

std::string Invites::dayText(std::int64_t day) {
    // Civil date of a day count (proleptic Gregorian).
    std::int64_t z = day + 719468;
    // The shift above makes day 0 fall on 0000-03-01. Years then start in March and the leap day
    // comes last, so month lengths need no leap-year case. 146097 is the number of days in 400
    // years, after which the calendar repeats.
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The divisions take out leap days so that 365 divides evenly into years. For day 0: z =
    // 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, which gives d = 1, m = 1 and y
    // = 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d));
    return buf;
}

std::optional<std::int64_t> Invites::parseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto num = [&](std::size_t at, std::size_t len) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + len, v);
        // from_chars stops quietly at the first character that is not a digit, so "1x" would read
        // as 1. Requiring the end of the field refuses it.
        if (ec != std::errc() || end != text.data() + at + len) return std::nullopt;
        return v;
    };
    auto y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    // The inverse of dayText, on the same March-based years. For 1970-01-01: yy = 1969, era = 4,
    // yoe = 369, mp = 10, doy = 306, doe = 135080, and the day comes out as 0.
    const std::int64_t yy = *y - (*m <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(yy, 400);
    const std::int64_t yoe = yy - era * 400;
    const std::int64_t mp = *m > 2 ? *m - 3 : *m + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + *d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t day = era * 146097 + doe - 719468;
    // The range test lets any day up to 31 through for every month. 2023-02-30 computes to the day
    // of 2023-03-02, whose text differs from the input, so it is refused.
    if (dayText(day) != text) return std::nullopt;  // 02-30 and the like
    return day;
}

// Counts and logs the refusal, then returns the reason itself as the client's message. The
// counters are in memory and not part of the transaction: a rollback does not take a count back,
// and a new Invites object starts from none.
Status Invites::refuse(std::string_view reason, std::int64_t userId) const {
    {
        std::lock_guard lock(mutex_);
        auto it = refusals_.find(reason);
        if (it == refusals_.end()) refusals_.emplace(std::string(reason), 1);
        else ++it->second;
    }
    engine::Log::warn("invites", "refused: " + std::string(reason) + " (user " + std::to_string(userId) + ")");
    return Status::error(Code::Refused, std::string(reason));
}

std::int64_t Invites::refusals(std::string_view reason) const {
    std::lock_guard lock(mutex_);
    auto it = refusals_.find(reason);
    return it == refusals_.end() ? 0 : it->second;
}

// The configuration text is read on each call, but parsed again only when it differs from the text
// last parsed, so an operator's change takes effect without a restart. The tables are returned by
// value because the caller uses them after the lock is released.
Invites::Tables Invites::tablesIn(store::Queries& q) {
    auto text = q.config(options_.commConfigKey).value_or("");
    std::lock_guard lock(mutex_);
    if (text != tablesText_ || tablesText_.empty()) {
        protocol::CommConfigBean bean;
        // Parsing without exceptions yields a discarded value for bad text. That is not an object,
        // so the bean keeps its defaults.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_object()) bean = protocol::fromJson<protocol::CommConfigBean>(j);
        tables_.dayCaps = bean.share_noCoin_sonVideoTime.value_or(std::vector<protocol::SonNoAddCoin>{});
        tables_.bySon = bean.share_bySon_coin.value_or(std::vector<protocol::ShareBySonCoin>{});
        tables_.byGrandSon = bean.share_byGrandSon_coin.value_or(std::vector<protocol::ShareGrandSonCoin>{});
        // Recorded last: if the conversion above throws, the old text stays and the next call
        // parses again.
        tablesText_ = std::move(text);
    }
    return tables_;
}

// ---- binding

Outcome<int> Invites::bind(const Caller& caller, std::int64_t masterId) {
    using R = Outcome<int>;
    auto out = guarded("bind master", [&]() -> R {
        return store_.write([&](store::Queries& q) -> R {
            const std::int64_t now = clock_.now();
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, now, &self); !s.ok()) return R::failure(std::move(s));
            if (masterId == self) return R::failure(refuse(invitereason::kBindSelf, self));
            store::InviteQueries iq(q);
            // An existing relation is answered before the first-day rule, so repeating a
            // successful bind still gives 1 days later, when a new bind would be too late.
            if (auto had = iq.relationOf(self)) {
                if (had->masterId == masterId) return R::success(1);
                return R::failure(refuse(invitereason::kBindTaken, self));
            }
            auto me = q.user(self);
            auto master = masterId > 0 ? q.user(masterId) : std::nullopt;
            // A missing account and one of another app give the same reason, so the answer does
            // not reveal which it was.
            if (!me || !master || master->appId != me->appId)
                return R::failure(refuse(invitereason::kBindUnknown, self));
            // Server days are compared, not elapsed hours: an account created at 23:59 can no
            // longer bind at 00:01.
            if (serverDay(me->createdAt) != serverDay(now)) return R::failure(refuse(invitereason::kBindLate, self));
            // Every account of the chain is held, so binds that could close a loop together
            // cannot commit together.
            iq.holdUser(self);
            std::int64_t up = masterId;
            // Walks from the proposed master upwards, holding each account before reading its
            // relation. If A's master is B and B's master is C, then C asking for A visits A, then
            // B, finds C above it and is refused.
            for (int i = 0; i < kMaxChain; ++i) {
                iq.holdUser(up);
                auto rel = iq.relationOf(up);
                if (!rel) break;
                if (rel->masterId == self) return R::failure(refuse(invitereason::kBindLoop, self));
                up = rel->masterId;
            }
            // No answer is given when the insert reports false. A fresh run can find a relation
            // committed meanwhile and answer it as a repeat or as taken.
            if (!iq.insertRelation(self, masterId, now)) throw store::RetryTransaction{};
            engine::Log::info("invites", "user " + std::to_string(self) + " is the apprentice of " +
                                             std::to_string(masterId));
            return R::success(1);
        });
    });
    return out;
}

// ---- contributions

Outcome<int> Invites::contribute(const Caller& caller, const ContributionReport& r) {
    using R = Outcome<int>;
    return guarded("set contribution", [&]() -> R {
        // The tables come from their own read before the write transaction. A configuration change
        // between the two applies from the next report on.
        const Tables tables = store_.read([&](store::Queries& q) { return tablesIn(q); });
        return store_.write([&](store::Queries& q) -> R {
            const std::int64_t now = clock_.now();
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, now, &self); !s.ok()) return R::failure(std::move(s));
            store::InviteQueries iq(q);
            auto rel = iq.relationOf(self);
            if (!rel) return R::failure(refuse(invitereason::kNoMaster, self));
            iq.holdUser(self);  // this apprentice's counts and caps, one report at a time
            std::optional<store::Relation> upper = iq.relationOf(rel->masterId);
            // The stored relations decide who may be paid; the reported id only picks between the
            // master and the master's master. If both were the same account, the report would
            // count as one to the master.
            const bool toMaster = r.masterId == rel->masterId;
            const bool toSource = upper && r.masterId == upper->masterId && !toMaster;
            if (!toMaster && !toSource) return R::failure(refuse(invitereason::kNotYourMaster, self));
            // Tested after the recipient, so a zero sent to an unrelated account is still refused.
            if (r.value == 0) return R::success(1);  // an acknowledgement: nothing to book
            if (r.value < 0) return R::failure(refuse(invitereason::kAmount, self));

            store::NewContribution c{self, r.masterId, ContributionKind::Apprentice, serverDay(now), r.clientT,
                                     r.value};
            // The amount alone marks the one-time contribution, and only towards the direct
            // master. This branch returns before the video count, the day's cap and the tables are
            // consulted, so a table row paying the same amount would be taken for it too.
            if (toMaster && r.value == options_.onceAmount) {
                c.kind = ContributionKind::Once;
                // A fixed client time gives all one-time reports of this pair the same identity,
                // so a second one finds the first whatever time the client sent.
                c.clientT = 0;
                if (iq.bookedAmount(self, r.masterId, c.kind, 0)) {
                    // Called for its count and log line only. The returned status is dropped,
                    // because the client gets a success with effect 0.
                    refuse(invitereason::kOnceTaken, self);
                    return R::success(0);
                }
                if (!iq.insertContribution(c, now)) throw store::RetryTransaction{};
                return R::success(1);
            }
            if (!toMaster) c.kind = ContributionKind::GrandApprentice;
            // Must come before the counts and caps, since the first delivery has already used its
            // place. A redelivery of the report that filled the day's cap would otherwise be
            // refused instead of answered with 1.
            if (auto first = iq.bookedAmount(self, r.masterId, c.kind, r.clientT)) {
                if (*first == r.value) return R::success(1);
                return R::failure(Code::Conflict, "contribution: this report was booked with another amount");
            }
            // Bookings are counted per recipient and kind, so one confirmed video can back a
            // report to the master and another to the master's master. With 5 videos confirmed and
            // 5 booked, the next report to that recipient is refused. The hold taken above keeps
            // two reports from passing on the same count.
            const std::int64_t booked = iq.count(self, r.masterId, c.kind);
            const std::int64_t confirmed = store::RewardQueries(q.tx()).allVideos(self);
            if (booked >= confirmed) return R::failure(refuse(invitereason::kNoVideo, self));
            const std::int64_t today = iq.dayCount(self, r.masterId, c.kind, c.day);
            if (toMaster) {
                // The relation's age is in full 24-hour periods, while today's count follows
                // server days. A relation made 23 hours ago has age 0 even if midnight has passed
                // since.
                auto cap = inv::floorLookup(tables.dayCaps, floorDiv(now - rel->createdAt, kDay));
                if (!cap || today >= tables.dayCaps[*cap].share_son_coinTime)
                    return R::failure(refuse(invitereason::kDayCap, self));
                auto lookup = [](const auto& list, std::int64_t n) { return inv::floorLookup(list, n); };
                // The client chose its amount from its own count, which the server does not know
                // exactly. With 3 booked and 5 confirmed, counts 4 to 5 are offered, and the
                // amount must fit the table within them.
                if (!inv::amountReachable(tables.bySon, lookup, booked + 1, confirmed, r.value))
                    return R::failure(refuse(invitereason::kAmount, self));
            } else {
                // The cap here is a fixed number whatever the relation's age: at the default of
                // 14, the fifteenth report of a day is refused. The table is also searched with a
                // different lookup than the master's, so the two branches are not interchangeable.
                if (today >= options_.grandDailyCap) return R::failure(refuse(invitereason::kDayCap, self));
                auto lookup = [](const auto& list, std::int64_t n) { return inv::nextFloorLookup(list, n); };
                if (!inv::amountReachable(tables.byGrandSon, lookup, booked + 1, confirmed, r.value))
                    return R::failure(refuse(invitereason::kAmount, self));
            }
            if (!iq.insertContribution(c, now)) throw store::RetryTransaction{};
            return R::success(1);
        });
    });
}

Outcome<int> Invites::hasWithdrawn(const Caller& caller) {
    using R = Outcome<int>;
    return guarded("is user withdraw", [&]() -> R {
        return store_.read([&](store::Queries& q) -> R {
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, clock_.now(), &self); !s.ok()) return R::failure(std::move(s));
            return R::success(paidWithdrawal(q, self) ? 1 : 0);
        });
    });
}

Outcome<protocol::DisipleData> Invites::disciples(const Caller& caller) {
    using R = Outcome<protocol::DisipleData>;
    return guarded("disciple list", [&]() -> R {
        return store_.read([&](store::Queries& q) -> R {
            const std::int64_t now = clock_.now();
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, now, &self); !s.ok()) return R::failure(std::move(s));
            store::InviteQueries iq(q);
            protocol::DisipleData d;
            // The caller's own place in the chain: its master and, if there is one, that master's
            // master. Without a master these members keep their defaults.
            if (auto rel = iq.relationOf(self)) {
                d.master_id = clampInt(rel->masterId);
                d.user_master_create_time = rel->createdAt;
                if (auto upper = iq.relationOf(rel->masterId)) d.source_id = clampInt(upper->masterId);
            }
            std::map<std::int64_t, std::int64_t> totals;
            std::int64_t grand = 0;
            // Grand-apprentice amounts go into one sum, because those contributors are not in the
            // list below. Apprentice and one-time amounts are added up per contributor.
            for (const auto& t : iq.totalsByContributor(self)) {
                if (t.kind == ContributionKind::GrandApprentice) grand += t.amount;
                else totals[t.fromId] += t.amount;
            }
            std::map<std::int64_t, std::vector<int>> today;
            for (const auto& a : iq.dayAmounts(self, serverDay(now))) today[a.fromId].push_back(clampInt(a.amount));
            for (const auto& a : iq.apprentices(self)) {
                protocol::DisipleList e;
                e.uid = clampInt(a.id);
                e.name = a.name;
                e.avatar_url = a.avatarUrl;
                e.status = paidWithdrawal(q, a.id) ? 2 : 1;
                if (auto it = today.find(a.id); it != today.end()) e.contribution_val = it->second;
                // operator[] supplies 0 for an apprentice that has contributed nothing.
                e.total_contribution_val = clampInt(totals[a.id]);
                d.list.push_back(std::move(e));
            }
            d.disciple_contribution = clampInt(grand);
            return R::success(std::move(d));
        });
    });
}

Outcome<protocol::ContributionData> Invites::contributions(const Caller& caller, int page, int pageSize) {
    using R = Outcome<protocol::ContributionData>;
    if (page < 0 || pageSize < 0) return R::failure(Code::BadRequest, "page and page_size must not be negative");
    return guarded("get contribution", [&]() -> R {
        return store_.read([&](store::Queries& q) -> R {
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, clock_.now(), &self); !s.ok()) return R::failure(std::move(s));
            store::InviteQueries iq(q);
            protocol::ContributionData d;
            d.count = clampInt(iq.apprenticeCount(self));
            d.disciple_count = clampInt(iq.grandApprenticeCount(self));
            struct Day {
                std::int64_t fromApprentices = 0, fromGrand = 0, newApprentices = 0;
            };
            // Sorted newest day first, which is the order in which the pages are cut.
            std::map<std::int64_t, Day, std::greater<>> days;
            std::int64_t total = 0, grandTotal = 0;
            for (const auto& t : iq.totalsByDay(self)) {
                Day& day = days[t.day];
                if (t.kind == ContributionKind::GrandApprentice) {
                    day.fromGrand += t.amount;
                    grandTotal += t.amount;
                } else {
                    day.fromApprentices += t.amount;
                    total += t.amount;
                }
            }
            // A day on which apprentices joined but nothing was booked gets an entry here, so it
            // also counts in the total number of days.
            for (const auto& a : iq.apprentices(self)) ++days[serverDay(a.createdAt)].newApprentices;
            d.contribution_total = clampInt(total);
            d.disciple_contribution_total = clampInt(grandTotal);
            d.total = clampInt(static_cast<std::int64_t>(days.size()));
            std::size_t skip = 0, take = static_cast<std::size_t>(options_.maxDays);
            // Pages count from 1. Page 3 with a size of 500 is cut to the default maximum of 100
            // and skips 200 days. If either number is 0, paging is off and the newest maxDays days
            // are answered.
            if (page > 0 && pageSize > 0) {
                take = static_cast<std::size_t>(std::min(pageSize, options_.maxPageSize));
                skip = static_cast<std::size_t>(page - 1) * take;
            }
            std::size_t i = 0;
            for (const auto& [day, v] : days) {
                if (i++ < skip) continue;
                if (d.list.size() >= take) break;
                d.list.push_back({dayText(day), clampInt(v.newApprentices), clampInt(v.fromApprentices),
                                  clampInt(v.fromGrand)});
            }
            return R::success(std::move(d));
        });
    });
}

Outcome<protocol::ContributionRankingList> Invites::ranking(const Caller& caller, std::string_view dayText,
                                                            int page, int pageSize) {
    using R = Outcome<protocol::ContributionRankingList>;
    auto day = parseDay(dayText);
    if (!day) return R::failure(Code::BadRequest, "day must be a date written YYYY-MM-DD");
    if (page < 0 || pageSize < 0) return R::failure(Code::BadRequest, "page and page_size must not be negative");
    const int size = pageSize == 0 ? options_.defaultPageSize : std::min(pageSize, options_.maxPageSize);
    // Pages 0 and 1 both start at the first row. The product is taken in 64 bits and capped before
    // it is narrowed: page 100000000 at size 100 would be 9999999900 and becomes 2147483647.
    const int offset = page > 1 ? std::min<std::int64_t>(std::int64_t{page - 1} * size, INT32_MAX) : 0;
    return guarded("contribution ranking", [&]() -> R {
        return store_.read([&](store::Queries& q) -> R {
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, clock_.now(), &self); !s.ok()) return R::failure(std::move(s));
            store::InviteQueries iq(q);
            protocol::ContributionRankingList out;
            for (const auto& row : iq.dayRanking(self, *day, size, offset)) {
                // state: 1 an apprentice, 2 a grand-apprentice.
                out.list.push_back({clampInt(row.fromId), row.name, clampInt(row.amount),
                                    row.kind == ContributionKind::GrandApprentice ? 2 : 1});
            }
            // Counts the whole day's ranking, not just this page, so the client can tell how many
            // pages there are.
            out.total = clampInt(iq.dayRankingCount(self, *day));
            return R::success(std::move(out));
        });
    });
}

// ---- landing pages and attribution

Outcome<std::optional<Inviter>> Invites::landing(std::string_view userIdText, std::string_view address) {
    using R = Outcome<std::optional<Inviter>>;
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(userIdText.data(), userIdText.data() + userIdText.size(), id);
    // An unreadable id, such as "12a" or "-3", gets the same answer as an unknown user and is not
    // an error. This comes before the address check, so a bad address goes unreported in that
    // case.
    if (userIdText.empty() || ec != std::errc() || end != userIdText.data() + userIdText.size() || id <= 0)
        return R::success(std::nullopt);
    if (Status s = checkText("address", address, 64, false); !s.ok()) return R::failure(std::move(s));
    return guarded("landing page", [&]() -> R {
        return store_.write([&](store::Queries& q) -> R {
            auto u = q.user(id);
            // Leaves before the insert, so only visits naming an existing user are kept.
            if (!u) return R::success(std::nullopt);
            const std::int64_t now = clock_.now();
            store::InviteQueries iq(q);
            iq.insertVisit(address, id, now);
            // Old visits are cleared as new ones arrive. Keep visitsKeptSeconds at least as long
            // as the attribution window, or visits would vanish while they could still be matched.
            iq.pruneVisits(now - options_.visitsKeptSeconds);
            return R::success(Inviter{u->id, u->name, u->avatarUrl});
        });
    });
}

Outcome<std::int64_t> Invites::attributeInstall(std::string_view address) {
    using R = Outcome<std::int64_t>;
    if (Status s = checkText("address", address, 64, false); !s.ok()) return R::failure(std::move(s));
    return guarded("install attribution", [&]() -> R {
        return store_.read([&](store::Queries& q) -> R {
            // With the default window of 3600 seconds and a clock at 10000, visits are looked up
            // from 6400 on. Since landing accepts positive ids only, 0 can stand for no match.
            const std::int64_t since = clock_.now() - options_.attributionWindowSeconds;
            return R::success(store::InviteQueries(q).latestVisit(address, since).value_or(0));
        });
    });
}

}  // namespace server::service
