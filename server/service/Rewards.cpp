/*
 * Pays ad impressions and named rewards into the wallet, each of them once. acceptCallback
 * verifies and stores what the ad network reports; checkAd waits for that row and has
 * payImpression pay it, or on PostgreSQL first tries everything in one transaction through
 * checkInOne. Both batched ways end in payWith. A refusal by rule is a successful Outcome whose
 * Grant carries the reason, and it is logged after the transaction, so a re-run is not counted
 * twice. Parsed settings and refusal counts are shared between threads, each behind its own mutex.
 */
#include "server/service/Rewards.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "protocol/AdCallback.h"
#include "protocol/CommConfigBean.h"
#include "protocol/Fields.h"
#include "protocol/RewardRecords.h"
#include "protocol/RewardRules.h"
#include "protocol/Wire.h"
#include "protocol/WithdrawRecords.h"
#include "server/service/Accounts.h"
#include "server/service/Guard.h"
#include "server/service/Wallet.h"
#include "server/store/PgRewardSql.h"
#include "server/store/RewardQueries.h"
#include "server/store/RewardSql.h"
#include "server/store/Sql.h"

namespace server::service {

namespace {

namespace cb = protocol::adcallback;
using Json = nlohmann::json;

constexpr std::string_view kZeroCacheKey = "zero_cache_key";

// Accepts a text only if all of it is one decimal number: 12a fails because parsing ends before
// the text does. The largest int64 has 19 digits, hence the length cap; from_chars reports an
// overflow within it. A minus sign is read, a plus sign or leading blank is not.
std::optional<std::int64_t> parseInt(std::string_view text) {
    std::int64_t v = 0;
    if (text.empty() || text.size() > 19) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Impression ids travel in URLs and ledger references: printable ASCII without spaces.
bool goodImpId(std::string_view id) {
    // Bytes from 0x80 up fail with either kind of char: signed they are negative, unsigned they
    // exceed 0x7e.
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Across a network each wait for an answer costs both ends more than the statements do: a check
// there runs in as few batches as its decisions allow (SQLite keeps the plain sequence, which
// costs it nothing).
bool acrossNetwork(store::Store& store) { return store.db().dialect().name == "postgresql"; }

}  // namespace

// The number of the players' local day, counted from 1970. Division in C++ rounds toward zero, so
// a negative remainder takes one off to round down. At an offset of 480 minutes, t = 57599 gives
// local 86399 and day 0, t = 57600 gives day 1, and t = -28801 gives local -1 and day -1.
std::int64_t Rewards::serverDay(std::int64_t t) const {
    const std::int64_t local = t + std::int64_t{service_.dayUtcOffsetMinutes} * 60;
    return local / 86400 - (local % 86400 < 0 ? 1 : 0);
}

// Counts a refusal under its text and logs it. The lock covers the counter alone, so no thread
// waits for another's log line.
void Rewards::refused(std::string_view reason, std::int64_t userId) const {
    {
        std::lock_guard lock(refusalsMutex_);
        auto it = refusals_.find(reason);
        if (it == refusals_.end()) refusals_.emplace(std::string(reason), 1);
        else ++it->second;
    }
    engine::Log::warn("rewards", "refused: " + std::string(reason) + " (user " + std::to_string(userId) + ")");
}

std::int64_t Rewards::refusals(std::string_view reason) const {
    std::lock_guard lock(refusalsMutex_);
    auto it = refusals_.find(reason);
    return it == refusals_.end() ? 0 : it->second;
}

std::int64_t Rewards::refusalsTotal() const {
    std::lock_guard lock(refusalsMutex_);
    std::int64_t n = 0;
    for (const auto& [_, c] : refusals_) n += c;
    return n;
}

// For refusals decided outside a transaction: it counts at once, which inside a re-run transaction
// would count again. The answer is a Grant with a reason and without valid set; the code inside
// transactions builds the same through its own no() and leaves the counting until afterwards.
Grant Rewards::invalid(std::string_view reason, std::int64_t userId) const {
    refused(reason, userId);
    Grant g;
    g.refusal = std::string(reason);
    return g;
}

// A percentage of the revenue, cut to whole cents and then held between the two bounds. At 50
// percent a revenue of 12,345,678 units gives 6,172,839, which is cut to 6,000,000 (0.06 yuan).
std::int64_t Rewards::videoAmount(std::int64_t revenue) const {
    // revenue <= maxRevenue (1e12 units) and percent <= 1000: no overflow.
    std::int64_t amount = Decimal::fromUnits(revenue * options_.revenuePercent / 100).cutToCents().units();
    // std::clamp needs its bounds in order; the inner max keeps them so when videoMax is set below
    // videoMin, and videoMin is then paid.
    return std::clamp(amount, options_.videoMin, std::max(options_.videoMin, options_.videoMax));
}

std::int64_t Rewards::limitIn(store::Queries& q) { return limitOf(q.config(options_.commConfigKey).value_or("")); }

// Keeps the limit parsed from the last text and parses again only when the text changes. An empty
// text is parsed on each call, because it looks like the state before the first one. The lock
// covers the text and the number together, so no thread pairs one with the other's older value.
std::int64_t Rewards::limitOf(std::string text) {
    std::lock_guard lock(configMutex_);
    if (text != limitText_ || limitText_.empty()) {
        protocol::CommConfigBean bean;
        // Parsing without exceptions turns broken text into a discarded value, which is no object,
        // so the bean keeps its defaults.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_object()) bean = protocol::fromJson<protocol::CommConfigBean>(j);
        // A negative setting becomes 0, which payWith takes as no paid video at all.
        limit_ = std::max(0, bean.rv_amount_limit);
        limitText_ = std::move(text);
    }
    return limit_;
}

Rewards::Shares Rewards::sharesIn(store::Queries& q) {
    return sharesOf(q.config(options_.withdrawalConfigKey).value_or(""));
}

// Works as limitOf does, with its own remembered text under the same mutex. Both percentages are
// held to 0 to 100 here, so the piggy bank arithmetic gets no share outside that range.
Rewards::Shares Rewards::sharesOf(std::string text) {
    std::lock_guard lock(configMutex_);
    if (text != sharesText_ || sharesText_.empty()) {
        protocol::WdConfigInfoBean bean;
        Json j = Json::parse(text, nullptr, false);
        if (j.is_object()) bean = protocol::fromJson<protocol::WdConfigInfoBean>(j);
        shares_ = {std::clamp(bean.start_transform_percent, 0, 100), std::clamp(bean.end_transform_percent, 0, 100)};
        sharesText_ = std::move(text);
    }
    return shares_;
}

// Reads the account figures within the caller's transaction; called after a payment there, it
// already includes that payment. A missing user or wallet reads as a default one instead of
// failing.
RewardAccount Rewards::accountIn(store::Queries& q, std::int64_t userId, std::int64_t day) {
    RewardAccount a;
    a.user = q.user(userId).value_or(store::User{});
    a.wallet = q.wallet(userId).value_or(store::WalletState{});
    auto totals = store::RewardQueries(q.tx()).dayPaid(userId, day);
    a.dayVideos = totals.videos;
    a.dayAmount = totals.amount;
    return a;
}

// ---- the network's callback

Outcome<CallbackAnswer> Rewards::acceptCallback(const CallbackMembers& members) {
    using R = Outcome<CallbackAnswer>;
    // The user stays 0 in the log until the callback's user id has been parsed.
    auto refuse = [&](Code code, std::string_view reason, std::int64_t user = 0) {
        refused(reason, user);
        return R::failure(code, std::string(reason));
    };
    // Serves as both the list of allowed members and the list of required ones. With members given
    // twice refused as well, the map ends up with exactly these names, and the at() calls below
    // cannot throw.
    static constexpr std::string_view kNames[] = {cb::kImpId, cb::kUserId, cb::kPlacement, cb::kRevenue,
                                                  cb::kTime,  cb::kKeyId,  cb::kIsTest,    cb::kSig};
    std::map<std::string, std::string, std::less<>> one;
    for (const auto& [name, value] : members) {
        if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
            return refuse(Code::BadRequest, "callback: unknown member");
        if (!one.emplace(name, value).second) return refuse(Code::BadRequest, "callback: member given twice");
    }
    for (std::string_view n : kNames)
        if (one.find(n) == one.end()) return refuse(Code::BadRequest, "callback: member missing");

    // A key id set up with an empty key counts as unknown, so nobody can sign with an empty key.
    auto key = options_.callbackKeys.find(one.at(std::string(cb::kKeyId)));
    if (key == options_.callbackKeys.end() || key->second.empty())
        return refuse(Code::Unauthorized, "callback: unknown key id");
    // The signature is checked before any value is parsed, so the refusals further down concern
    // only callbacks signed with a configured key.
    std::string expected = cb::sign(key->second, cb::canonicalQuery(one));
    if (!cb::sameSignature(expected, one.at(std::string(cb::kSig))))
        return refuse(Code::Unauthorized, "callback: bad signature");

    store::AdCallbackRow row;
    row.impId = one.at(std::string(cb::kImpId));
    row.placement = one.at(std::string(cb::kPlacement));
    row.keyId = key->first;
    auto user = parseInt(one.at(std::string(cb::kUserId)));
    auto time = parseInt(one.at(std::string(cb::kTime)));
    auto revenue = Decimal::parse(one.at(std::string(cb::kRevenue)));
    const std::string& isTest = one.at(std::string(cb::kIsTest));
    if (!goodImpId(row.impId)) return refuse(Code::BadRequest, "callback: bad impression id");
    if (!user || *user <= 0 || !time || (isTest != "0" && isTest != "1") || row.placement.size() > 128)
        return refuse(Code::BadRequest, "callback: malformed member");
    // The upper bound is also what videoAmount relies on when it multiplies the stored revenue.
    if (!revenue || revenue->units() < 0 || revenue->units() > options_.maxRevenue)
        return refuse(Code::BadRequest, "callback: revenue out of range", *user);
    row.userId = *user;
    row.eventAt = *time;
    row.isTest = isTest == "1";
    row.revenue = revenue->units();

    const std::int64_t now = clock_.now();
    if (now - row.eventAt > options_.callbackMaxAgeSeconds) return refuse(Code::BadRequest, "callback: stale", *user);
    if (row.eventAt - now > options_.callbackMaxAheadSeconds)
        return refuse(Code::BadRequest, "callback: from the future", *user);
    row.receivedAt = now;

    auto out = guarded("ad callback", [&]() -> R {
        return store_.write([&](store::Queries& q) -> R {
            store::RewardQueries rq(q.tx());
            // A callback delivered again with the same members is a Duplicate and changes nothing;
            // one that differs is a Conflict, and the first row stands. The key id and the time of
            // receipt are not compared, so a second delivery signed with another key is still a
            // Duplicate.
            if (auto first = rq.callback(row.impId)) {
                bool same = first->userId == row.userId && first->revenue == row.revenue &&
                            first->eventAt == row.eventAt && first->placement == row.placement &&
                            first->isTest == row.isTest;
                if (!same) return R::failure(Code::Conflict, "callback: impression id stored with other members");
                return R::success(CallbackAnswer::Duplicate);
            }
            if (!q.user(row.userId)) return R::failure(Code::BadRequest, "callback: unknown user");
            // No row went in although none was found above, so another delivery of this impression
            // got there first. The re-run finds its row and compares with it.
            if (!rq.insertCallback(row)) throw store::RetryTransaction{};
            return R::success(CallbackAnswer::Stored);
        });
    });
    // Unavailable stands for trouble on the service's side, so it is kept out of the refusal
    // counts.
    if (!out.ok() && out.status.code != Code::Unavailable) refused(out.status.message, row.userId);
    return out;
}

// ---- the client's check

Outcome<Grant> Rewards::checkAd(const Caller& caller, const AdCheckRequest& r) {
    using R = Outcome<Grant>;
    // A malformed request fails the Outcome itself, unlike a refusal by rule, which succeeds with
    // a Grant that says why.
    auto bad = [&](std::string_view reason) {
        refused(reason, caller.userId);
        return R::failure(Code::BadRequest, std::string(reason));
    };
    if (!goodImpId(r.uniqId)) return bad("check: uniq_id must be 1 to 128 printable characters");
    if (r.rvValue.units() < 0 || r.rvValue.units() > options_.maxRevenue) return bad("check: rv_value out of range");
    if (r.isTest != 0 && r.isTest != 1) return bad("check: is_test must be 0 or 1");

    // A result without a Grant means that the callback has not arrived; only then does the check
    // go on to the waiting loop below. A failure or a decided Grant ends it here.
    if (acrossNetwork(store_)) {
        auto first = checkInOne(caller, r);
        if (!first.ok()) return R::failure(first.status);
        if (first.value) return R::success(std::move(*first.value));
    }
    // The steady clock keeps the length of the wait independent of changes to the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.checkWaitMs);
    bool waited = false;
    // Gives the waiting place back on every way out, exceptions included. The pointer stays null
    // until a place was really taken, so a check that never waited subtracts nothing.
    struct Waiting {
        std::atomic<int>* count = nullptr;
        ~Waiting() {
            if (count) count->fetch_sub(1);
        }
    } slot;
    // The settings the pay needs are read with the callback, so the write transaction only
    // reads rows it decides on.
    PayContext context;
    // Each pass is a read transaction of its own: nothing is held open while the thread sleeps,
    // and a callback committed meanwhile is seen by the next pass. The session is checked again
    // each time, so one that ends during the wait ends the check.
    for (;;) {
        auto seen = guarded("ad check", [&]() -> Outcome<std::optional<store::AdCallbackRow>> {
            return store_.read([&](store::Queries& q) -> Outcome<std::optional<store::AdCallbackRow>> {
                // The row and both settings come with the session's look-up (one round trip on
                // PostgreSQL); they count only once the session passed.
                std::optional<store::AdCallbackRow> c;
                std::optional<std::string> limitText, sharesText;
                const store::Param imp[] = {r.uniqId};
                const store::Param limitKey[] = {std::string_view(options_.commConfigKey)};
                const store::Param sharesKey[] = {std::string_view(options_.withdrawalConfigKey)};
                const store::Statement reads[] = {
                    {store::sql::kAdCallback, imp,
                     [&](const store::Row& row) { c = store::RewardQueries::callbackOf(row); }},
                    {store::sql::kGetConfig, limitKey, [&](const store::Row& row) { limitText = row.text(0); }},
                    {store::sql::kGetConfig, sharesKey, [&](const store::Row& row) { sharesText = row.text(0); }},
                };
                if (Status s = checkSession(q, caller, clock_.now(), reads); !s.ok())
                    return Outcome<std::optional<store::AdCallbackRow>>::failure(std::move(s));
                // A paid row leads to a repeat of the first answer, which needs neither setting.
                if (c && !c->paid()) {
                    context.limit = limitOf(limitText.value_or(""));
                    context.shares = sharesOf(sharesText.value_or(""));
                }
                return Outcome<std::optional<store::AdCallbackRow>>::success(std::move(c));
            });
        });
        if (!seen.ok()) return R::failure(seen.status);
        if (seen.value) {
            context.callback = std::move(*seen.value);
            break;
        }
        // Tested after the read, so even a wait of 0 ms looks for the row once.
        if (std::chrono::steady_clock::now() >= deadline)
            return R::success(invalid("check: no confirmed callback for the impression", caller.userId));
        if (!waited) {
            // fetch_add answers the count before this check: with a maximum of 100, the 101st
            // check gets 100 back, returns its place and is refused. This happens on the first
            // pass only; later passes keep the place.
            if (waiting_.fetch_add(1) >= options_.maxWaitingChecks) {
                waiting_.fetch_sub(1);
                return R::success(invalid("check: no confirmed callback yet, too many checks waiting", caller.userId));
            }
            slot.count = &waiting_;
            if (options_.onWait) options_.onWait(r.uniqId);
        }
        waited = true;
        // Sleeps one poll interval of at least 1 ms, but not past the deadline: with 40 ms left
        // and an interval of 100 ms it sleeps 40 ms, then looks one last time.
        auto left = deadline - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(std::max(1, options_.checkPollMs))));
    }
    return payImpression(caller.userId, r, context);
}

// Pays an impression from the row that checkAd read. That row may be out of date by now as to
// whether it was paid, so it only chooses the way; the paid mark inside the write transaction
// decides. The result is a refusal, a repeat of the first answer or a new payment.
Outcome<Grant> Rewards::payImpression(std::int64_t userId, const AdCheckRequest& r, const PayContext& context) {
    using R = Outcome<Grant>;
    const store::AdCallbackRow& seen = context.callback;
    // Who the network confirmed the impression for and whether it is a test never change once
    // stored; the session was checked with the read of the row.
    if (seen.userId != userId) return R::success(invalid("check: the impression was confirmed for another user", userId));
    // A paid impression is let past this rule, so a repeated check still gets its first answer
    // after test mode was switched off.
    if (!seen.paid() && (seen.isTest || r.isTest == 1) && !options_.testMode)
        return R::success(invalid("check: test impression outside test mode", userId));

    std::string why;
    // Set when the impression turned out paid inside the write: the re-run answers as a repeat.
    bool paidMeanwhile = seen.paid();
    // Reads the row again, because the one in seen may date from before the payment and lack the
    // paid amount. If this transaction does not see it paid, it is run again. The account figures
    // are today's current ones, only the amount is the one first paid.
    auto repeat = [&](store::Queries& q, std::int64_t day) -> R {
        auto c = store::RewardQueries(q.tx()).callback(r.uniqId);
        if (!c || !c->paid()) throw store::RetryTransaction{};
        // The same check again (a lost answer): the first answer, nothing paid.
        Grant g;
        g.valid = true;
        g.amount = c->paidAmount;
        g.account = accountIn(q, userId, day);
        why = "check: repeat of a paid impression";
        return R::success(std::move(g));
    };
    // Nothing is left to change here, so a read transaction is enough and the writer stays free.
    if (paidMeanwhile) {
        auto out = guarded("ad check", [&]() -> R {
            const std::int64_t day = serverDay(clock_.now());
            return store_.read([&](store::Queries& q) { return repeat(q, day); });
        });
        if (out.ok() && !why.empty()) refused(why, userId);
        return out;
    }

    // The amount and its coins are worked out before the writer is taken.
    const std::int64_t amount = videoAmount(seen.revenue);
    // The amount can be 0 when the revenue cuts to less than a cent and videoMin is 0. It ends as
    // a failure of the service and not as a refusal, since the client's request did not cause it.
    if (amount <= 0 || amount > Wallet::kMaxEntryUnits)
        return R::failure(Code::Unavailable, "check: the video amount is out of the ledger's range");
    const std::int64_t coins = protocol::rewards::moneyToCoins(Decimal::fromUnits(amount));
    const bool batched = acrossNetwork(store_);
    auto out = guarded("ad check", [&]() -> R {
        const std::int64_t now = clock_.now();
        const std::int64_t day = serverDay(now);
        return store_.write([&](store::Queries& q) -> R {
            // The function may run more than once; a reason left by a run that was rolled back
            // must not be logged for the one that counts.
            why.clear();
            // The flag lives outside the function, so it survives the rollback that follows it and
            // sends the re-run to the repeat.
            if (paidMeanwhile) return repeat(q, day);
            store::RewardQueries rq(q.tx());
            auto no = [&](std::string_view reason) {
                why = reason;
                Grant g;
                g.refusal = std::string(reason);
                return R::success(std::move(g));
            };
            if (batched) return payBatched(q, userId, r, context, {amount, coins, now, day}, paidMeanwhile, why);
            auto user = q.user(userId);
            if (!user) return no("check: unknown user");
            if (user->isBlack == 2) return no("check: black-listed account");
            // This video is the user's next one: every count so far plus one.
            const std::int64_t ordinal = rq.allVideos(userId) + 1;
            // The share depends on the count over all days, read before countPaidVideo raises it;
            // read afterwards, the plus one would count this video twice.
            const std::int64_t piggy = protocol::rewards::piggyCoins(
                coins, protocol::rewards::piggyPercent(ordinal, context.shares.start, context.shares.end));
            // Tests the limit and raises the day's figures in one step. An empty result means that
            // the day is full, and since this comes before the paid mark and the credit, the
            // refusal leaves both untouched.
            auto totals = rq.countPaidVideo(userId, day, context.limit, amount, piggy);
            if (!totals) return no("check: daily video limit reached");
            // The once-only rule: only an unpaid row changes. Paid by a concurrent check since
            // the read: undo the count and answer as a repeat.
            if (!rq.markPaid(r.uniqId, {amount, r.rvValue.units(), day, piggy}, now)) {
                paidMeanwhile = true;
                throw store::RetryTransaction{};
            }
            // The credit and its ledger entry (what Wallet::applyIn runs, without the look-ups
            // made above; the paid mark keys the entry's once-only rule, the ledger key backs it).
            auto wallet = rq.creditWallet(userId, amount, Wallet::kMaxBalanceUnits, now);
            // An empty result can mean a missing wallet or a balance that would pass the maximum.
            // Making the wallet and trying again tells them apart: a second empty result can only
            // be the maximum, and the exception then undoes the count and the paid mark too.
            if (!wallet) {
                q.ensureWallet(userId, now);
                wallet = rq.creditWallet(userId, amount, Wallet::kMaxBalanceUnits, now);
            }
            if (!wallet) throw std::runtime_error("ledger refused an impression credit: balance would exceed its limit");
            store::LedgerEntry entry{0, userId, amount, wallet->balance, std::string(rewardreason::kImpression),
                                     std::string(r.uniqId), now};
            // The ledger already holds an entry for this impression, so everything done in this
            // run is undone and decided again.
            if (!q.insertLedger(entry)) throw store::RetryTransaction{};
            // The count the client reads back at start-up; it never goes below what was paid.
            int clientCount = 0;
            // A stored count of 7 against 5 paid videos stays 7, while 3 against 5 becomes 5. A
            // text that cannot be parsed counts as a default record.
            if (auto text = rq.cacheValue(userId, protocol::wire::kCacheTable, kZeroCacheKey, now))
                clientCount = protocol::parse<protocol::ZeroCacheInfo>(*text).value_or(protocol::ZeroCacheInfo{}).dayRvCount;
            protocol::ZeroCacheInfo zero{static_cast<int>(std::max<std::int64_t>(clientCount, totals->videos))};
            // The entry lapses at the players' midnight, when serverDay moves on as well, so the
            // counter and the day's totals start afresh together.
            q.putCache(userId, protocol::wire::kCacheTable, kZeroCacheKey, protocol::toText(zero),
                       nextMidnight(now, service_.dayUtcOffsetMinutes), now);
            Grant g;
            g.valid = true;
            g.amount = amount;
            g.account = {std::move(*user), *wallet, totals->videos, totals->amount};
            return R::success(std::move(g));
        });
    });
    // Logged here and not in the function above, so a refusal or repeat counts once however often
    // the transaction ran.
    if (out.ok() && !why.empty()) refused(why, userId);
    return out;
}

// The parameters are members so that they last until the batch has run. The values in rows_ must
// stand in the order in which kPayReads takes them.
Rewards::PayRows::PayRows(std::int64_t userId, std::int64_t day, std::int64_t now)
    : userId_(userId), day_(day), now_(now), byUser_{userId_},
      rows_{userId_, userId_, day_, userId_, userId_, protocol::wire::kCacheTable, kZeroCacheKey, now_} {}

// Adds the two reads that payWith decides on. Their callbacks write into this object through its
// address, so it must neither move nor go away before the batch has run.
void Rewards::PayRows::appendTo(std::vector<store::Statement>& batch) {
    namespace sql = store::sql;
    batch.push_back({sql::kUserById, byUser_, [this](const store::Row& row) { user = store::Queries::userOf(row); }});
    // The columns are the count over all days, today's three totals, the wallet's two figures and
    // the cached counter text. A null wallet or text leaves its optional empty, which payWith
    // takes as not there yet.
    batch.push_back({sql::pg::kPayReads, rows_, [this](const store::Row& row) {
                         allVideos = row.i64(0);
                         today = {row.i64(1), row.i64(2), row.i64(3)};
                         if (!row.isNull(4)) wallet = store::WalletState{row.i64(4), row.i64(5)};
                         if (!row.isNull(6)) cacheText = row.text(6);
                     }});
}

// The batched way for a check that came through the waiting loop: session, callback and settings
// were read before, so only the player's rows are missing. They are read inside the write
// transaction, because payWith needs them from the snapshot it writes on.
Outcome<Grant> Rewards::payBatched(store::Queries& q, std::int64_t userId, const AdCheckRequest& r,
                                   const PayContext& context, const PayAmounts& pay, bool& paidMeanwhile,
                                   std::string& why) {
    PayRows rows(userId, pay.day, pay.now);
    std::vector<store::Statement> reads;
    rows.appendTo(reads);
    q.tx().execAll(reads);
    return payWith(q, rows, userId, r, context, pay, paidMeanwhile, why);
}

// Tries the whole check in one write transaction: one batch brings the session, the callback, both
// settings and the player's rows, a second one makes the changes. An empty optional means that no
// callback is stored yet, and checkAd then waits for it without holding this transaction.
Outcome<std::optional<Grant>> Rewards::checkInOne(const Caller& caller, const AdCheckRequest& r) {
    using R = Outcome<std::optional<Grant>>;
    const std::int64_t userId = caller.userId;
    std::string why;
    auto out = guarded("ad check", [&]() -> R {
        const std::int64_t now = clock_.now();
        const std::int64_t day = serverDay(now);
        return store_.write([&](store::Queries& q) -> R {
            why.clear();
            auto no = [&](std::string_view reason) {
                why = reason;
                Grant g;
                g.refusal = std::string(reason);
                return R::success(std::optional<Grant>(std::move(g)));
            };
            std::optional<store::AdCallbackRow> c;
            std::optional<std::string> limitText, sharesText;
            const store::Param imp[] = {r.uniqId};
            const store::Param limitKey[] = {std::string_view(options_.commConfigKey)};
            const store::Param sharesKey[] = {std::string_view(options_.withdrawalConfigKey)};
            std::vector<store::Statement> reads{
                {store::sql::kAdCallback, imp, [&](const store::Row& row) { c = store::RewardQueries::callbackOf(row); }},
                {store::sql::kGetConfig, limitKey, [&](const store::Row& row) { limitText = row.text(0); }},
                {store::sql::kGetConfig, sharesKey, [&](const store::Row& row) { sharesText = row.text(0); }},
            };
            PayRows rows(userId, day, now);
            rows.appendTo(reads);
            // Every row read counts only once the session passed.
            if (Status s = checkSession(q, caller, now, reads); !s.ok()) return R::failure(std::move(s));
            // Tested only after the session, so a caller without a valid one does not learn
            // whether the impression exists.
            if (!c) return R::success(std::nullopt);
            // The same decisions, in the same order, as checkAd and payImpression make.
            if (c->userId != userId) return no("check: the impression was confirmed for another user");
            // Comes before the test mode rule, as in payImpression, so a repeat gets its first
            // answer whatever the mode is now. The account figures come from the batch already
            // read, which needs no further query.
            if (c->paid()) {
                // The same check again (a lost answer): the first answer, nothing paid.
                why = "check: repeat of a paid impression";
                Grant g;
                g.valid = true;
                g.amount = c->paidAmount;
                g.account = {rows.user.value_or(store::User{}), rows.wallet.value_or(store::WalletState{}),
                             rows.today.videos, rows.today.amount};
                return R::success(std::optional<Grant>(std::move(g)));
            }
            if ((c->isTest || r.isTest == 1) && !options_.testMode) return no("check: test impression outside test mode");
            const std::int64_t amount = videoAmount(c->revenue);
            if (amount <= 0 || amount > Wallet::kMaxEntryUnits)
                return R::failure(Code::Unavailable, "check: the video amount is out of the ledger's range");
            const std::int64_t coins = protocol::rewards::moneyToCoins(Decimal::fromUnits(amount));
            PayContext context{std::move(*c), limitOf(limitText.value_or("")), sharesOf(sharesText.value_or(""))};
            // Paid by a concurrent check since the snapshot: the re-run reads it paid.
            bool paidMeanwhile = false;
            auto paid = payWith(q, rows, userId, r, context, {amount, coins, now, day}, paidMeanwhile, why);
            if (!paid.ok()) return R::failure(paid.status);
            return R::success(std::optional<Grant>(std::move(paid.value)));
        });
    });
    if (out.ok() && !why.empty()) refused(why, userId);
    return out;
}

// Decides on the rows already read, predicts the outcome, sends all changes as one batch and
// compares the answer with the prediction. The rows must come from the transaction in q, or the
// comparison proves nothing. The user is moved out of them into the Grant, so they are used up by
// a successful payment.
Outcome<Grant> Rewards::payWith(store::Queries& q, PayRows& rows, std::int64_t userId, const AdCheckRequest& r,
                                const PayContext& context, const PayAmounts& pay, bool& paidMeanwhile,
                                std::string& why) {
    using R = Outcome<Grant>;
    namespace sql = store::sql;
    // Binds by position: the names must follow the order of the members of PayAmounts, which the
    // callers fill as amount, coins, now, day.
    const auto [amount, coins, now, day] = pay;
    auto no = [&](std::string_view reason) {
        why = reason;
        Grant g;
        g.refusal = std::string(reason);
        return R::success(std::move(g));
    };
    // Everything decided here is decided on this transaction's snapshot. Under REPEATABLE READ
    // each change of the second batch meets the rows the first one read: a row another
    // transaction changed since fails the change (a serialization failure, re-run), so what was
    // read is what is changed; and every check of a player credits its wallet row, so no two of
    // them commit on one snapshot (the count over all days included). The guarded statements
    // still guard, and every answer is checked against what the first batch predicted; a
    // mismatch rolls the lot back and re-runs it. Nothing here may run below REPEATABLE READ.
    std::optional<store::User>& user = rows.user;
    const std::int64_t allVideos = rows.allVideos;
    const store::AdDayTotals& dayBefore = rows.today;
    const std::optional<store::WalletState>& wallet = rows.wallet;
    const std::optional<std::string>& cacheText = rows.cacheText;
    if (!user) return no("check: unknown user");
    if (user->isBlack == 2) return no("check: black-listed account");
    // What the guarded count would refuse: no count at all, or the day's count at the limit.
    if (context.limit <= 0 || dayBefore.videos >= context.limit) return no("check: daily video limit reached");
    // A player without a wallet starts from 0. The sum is tested before anything is sent and
    // compared later with the balance that the store answers.
    const std::int64_t balanceAfter = (wallet ? wallet->balance : 0) + amount;
    if (balanceAfter > Wallet::kMaxBalanceUnits)
        throw std::runtime_error("ledger refused an impression credit: balance would exceed its limit");

    // This video is the user's next one: every count so far plus one.
    const std::int64_t ordinal = allVideos + 1;
    const std::int64_t piggy = protocol::rewards::piggyCoins(
        coins, protocol::rewards::piggyPercent(ordinal, context.shares.start, context.shares.end));
    const std::int64_t videosAfter = dayBefore.videos + 1;
    int clientCount = 0;
    if (cacheText)
        clientCount =
            protocol::parse<protocol::ZeroCacheInfo>(*cacheText).value_or(protocol::ZeroCacheInfo{}).dayRvCount;
    // The count the client reads back at start-up; it never goes below what was paid.
    const std::string zeroText =
        protocol::toText(protocol::ZeroCacheInfo{static_cast<int>(std::max<std::int64_t>(clientCount, videosAfter))});
    // Refers to the request's own text, and the parameters below also refer to zeroText; both must
    // live until the batch has run.
    const std::string_view uniq(r.uniqId);

    // They start out empty or 0, so a change that took no effect cannot pass for the predicted
    // one.
    std::optional<std::int64_t> videos, dayAmount;
    std::optional<store::WalletState> credited;
    std::int64_t marked = 0, entered = 0, cached = 0;
    const store::Param ensure[] = {userId, now};
    // All of these go into one statement and must keep the order in which kPayWrites takes them,
    // one line here for each of its parts.
    const store::Param changes[] = {
        userId, day, amount, piggy, context.limit, context.limit,                   // the count
        amount, r.rvValue.units(), now, day, piggy, uniq,                           // the paid mark
        amount, amount, now, userId, amount, Wallet::kMaxBalanceUnits,              // the credit
        amount, rewardreason::kImpression, uniq, now,                               // its entry
        userId, protocol::wire::kCacheTable, kZeroCacheKey, store::Blob{zeroText},  // the counter
        nextMidnight(now, service_.dayUtcOffsetMinutes), now,
    };
    const store::Statement writes[] = {
        {sql::kEnsureWallet, ensure, {}},
        {sql::pg::kPayWrites, changes,
         [&](const store::Row& row) {
             // Null columns leave their optionals empty, which the comparison below treats as a
             // mismatch. The last three columns say how many rows the paid mark, the ledger entry
             // and the counter changed.
             if (!row.isNull(0)) {
                 videos = row.i64(0);
                 dayAmount = row.i64(1);
             }
             if (!row.isNull(2)) credited = store::WalletState{row.i64(2), row.i64(3)};
             marked = row.i64(4);
             entered = row.i64(5);
             cached = row.i64(6);
         }},
    };
    // The wallet is made first, only when there was none: the credit in the same statement
    // could not see it.
    q.tx().execAll(std::span<const store::Statement>(writes).subspan(wallet ? 1 : 0));
    // Looked at before the other results, because only a missing mark means that someone else
    // paid; it sets the flag that sends payImpression's re-run to the repeat.
    if (marked != 1) {
        // Paid by a concurrent check since the snapshot: answer as a repeat.
        paidMeanwhile = true;
        throw store::RetryTransaction{};
    }
    // Anything but the predicted outcome means the rows moved under the snapshot: all of it is
    // rolled back and decided again.
    if (videos != videosAfter || !credited || credited->balance != balanceAfter || entered != 1 || cached != 1)
        throw store::RetryTransaction{};
    Grant g;
    g.valid = true;
    g.amount = amount;
    g.account = {std::move(*user), *credited, *videos, *dayAmount};
    return R::success(std::move(g));
}

// ---- named rewards

Outcome<Grant> Rewards::namedReward(const Caller& caller, const NamedRewardRequest& r) {
    using R = Outcome<Grant>;
    auto bad = [&](std::string_view reason) {
        refused(reason, caller.userId);
        return R::failure(Code::BadRequest, std::string(reason));
    };
    // The range is checked for each type, though only the piggy bank goes on to use the client's
    // figure.
    if (r.money.units() < 0) return bad("reward: money is negative");
    if (r.money.units() > Wallet::kMaxEntryUnits) return bad("reward: money is above the limit");

    std::string_view reason;
    int expectedId = 0;
    // Tells a reward paid once a day from one paid once ever; only the new user's gift clears it.
    bool perDay = true;
    if (r.type == "1") {
        reason = rewardreason::kNewUser, expectedId = options_.newUser.redEnvelopeId, perDay = false;
    } else if (r.type == "2") {
        reason = rewardreason::kSignIn, expectedId = options_.signIn.redEnvelopeId;
    } else if (r.type == "4") {
        reason = rewardreason::kPiggy, expectedId = options_.piggyRedEnvelopeId;
    } else {
        return bad("reward: unknown type");
    }
    // The id must be the one configured for the type, so a request that mixes the two is refused
    // before the store is asked.
    if (r.redEnvelopeId != expectedId) return bad("reward: red_envelope_id does not belong to the type");

    std::string why;
    auto out = guarded("server reward", [&]() -> R {
        const std::int64_t now = clock_.now();
        const std::int64_t day = serverDay(now);
        // Together with the reason this is what makes a reward payable once: day 20000 gives
        // day:20000, which is free again the next day, while once stays taken for good. It is
        // fixed outside the transaction, so a re-run past midnight keeps its day.
        const std::string reference = perDay ? "day:" + std::to_string(day) : "once";
        return store_.write([&](store::Queries& q) -> R {
            why.clear();
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            auto no = [&](std::string_view text) {
                why = text;
                Grant g;
                g.refusal = std::string(text);
                return R::success(std::move(g));
            };
            // Spares a repeated claim the remaining work; the duplicate answer of applyIn further
            // down guards the same rule at the moment of writing.
            if (q.ledgerEntry(caller.userId, reason, reference)) return no("reward: already paid");
            auto user = q.user(caller.userId);
            if (!user) return no("reward: unknown user");
            if (user->isBlack == 2) return no("reward: black-listed account");
            std::int64_t amount = 0;
            // Gift and sign-in pay what the settings say, whatever money the client names.
            if (r.type == "1") {
                amount = options_.newUser.amount;
            } else if (r.type == "2") {
                amount = options_.signIn.amount;
            } else {
                // The piggy bank pays what went into it the day before. The client's figure can
                // only lower the payment: asking for 0.50 yuan when yesterday's coins are worth
                // 0.30 pays 0.30, and asking for 0.20 pays 0.20.
                auto yesterday = store::RewardQueries(q.tx()).dayPaid(caller.userId, day - 1);
                const std::int64_t cap = protocol::rewards::coinToMoney(yesterday.piggyCoins).units();
                amount = std::min(r.money.units(), cap);
            }
            // Also the end of a claim on a day after no coins were saved, and of a reward whose
            // configured amount is 0. No ledger entry is made, so the reference stays free.
            if (amount <= 0) return no("reward: nothing to pay");
            auto paid = Wallet::applyIn(q, caller.userId, amount, reason, reference, now);
            if (!paid.ok() || paid.value.duplicate) return no("reward: already paid");
            if (r.type == "1") {
                // The game puts the gift's share into today's piggy bank as it does a video's, so
                // tomorrow's claim may pay what the piggy bank shows.
                store::RewardQueries rq(q.tx());
                // The share is worked out as if the gift were the user's next video, but no video
                // is counted: only the day's coins rise, so the daily limit and the next video's
                // share stay as they were.
                const Shares shares = sharesIn(q);
                const std::int64_t piggy = protocol::rewards::piggyCoins(
                    protocol::rewards::moneyToCoins(Decimal::fromUnits(amount)),
                    protocol::rewards::piggyPercent(rq.allVideos(caller.userId) + 1, shares.start, shares.end));
                if (piggy > 0) rq.addDayPiggy(caller.userId, day, piggy);
            }
            Grant g;
            g.valid = true;
            g.amount = amount;
            // Read after the credit in the same transaction, so the balance already includes this
            // reward.
            g.account = accountIn(q, caller.userId, day);
            return R::success(std::move(g));
        });
    });
    if (out.ok() && !why.empty()) refused(why, caller.userId);
    return out;
}

// ---- counters

Outcome<std::int64_t> Rewards::dayVideos(std::int64_t userId) {
    return guarded("ad counter", [&] {
        const std::int64_t day = serverDay(clock_.now());
        return Outcome<std::int64_t>::success(
            store_.read([&](store::Queries& q) { return store::RewardQueries(q.tx()).dayVideos(userId, day); }));
    });
}

// A store failure is logged and answered with 0, the same figure as a configured limit of no
// videos, so callers get no exception and cannot tell the two apart.
std::int64_t Rewards::dailyLimit() {
    try {
        return store_.read([&](store::Queries& q) { return limitIn(q); });
    } catch (const std::exception& e) {
        engine::Log::error("rewards", std::string("daily limit: ") + e.what());
        return 0;
    }
}

// True for a known user whose isBlack is not 2. An unknown user and a store failure both give
// false, as a black-listed account does.
bool Rewards::riskUser(std::int64_t userId) {
    try {
        auto user = store_.read([&](store::Queries& q) { return q.user(userId); });
        return user && user->isBlack != 2;
    } catch (const std::exception& e) {
        engine::Log::error("rewards", std::string("risk check: ") + e.what());
        return false;
    }
}

}  // namespace server::service
