/*
 * Keeps player accounts: finds or creates them by device, joins them to a WeChat open id, and
 * updates, resets, shows or blocks them. Input is checked before a transaction opens; inside it,
 * the calls made on behalf of a Caller check the session first, then write, then read the account
 * back through the same Queries. Login and bind both end in a new session, whose plain token goes
 * to the client while the store is given only its hash.
 */
#include "server/service/Accounts.h"

#include <algorithm>

#include "server/service/Guard.h"
#include "server/service/Tokens.h"
#include "server/service/Wallet.h"

namespace server::service {

namespace {

constexpr std::string_view kResetReason = "reset";

// Reads through the caller's transaction, so after a write it returns the values just written. A
// missing user is an error, but a missing wallet row counts as a default WalletState.
Outcome<Account> accountOf(store::Queries& q, std::int64_t userId) {
    auto user = q.user(userId);
    if (!user) return Outcome<Account>::failure(Code::NotFound, "no user " + std::to_string(userId));
    Account a;
    a.user = std::move(*user);
    a.wallet = q.wallet(userId).value_or(store::WalletState{});
    return Outcome<Account>::success(std::move(a));
}

// The checks have all run by the time this is called; list order decides which error the client
// sees when several fail.
Status firstError(std::initializer_list<Status> checks) {
    for (const Status& s : checks)
        if (!s.ok()) return s;
    return Status::success();
}

}  // namespace

namespace {

// Turns away hopeless tokens before any hashing or query. 256 bytes still pass; 257 get the same
// message as an unknown token.
Status tokenShape(const Caller& caller) {
    if (caller.sessionToken.empty())
        return Status::error(Code::Unauthorized, "no Session-Token header: log in first");
    if (caller.sessionToken.size() > 256)
        return Status::error(Code::Unauthorized, "session token unknown or expired: log in again");
    return Status::success();
}

// A session counts only for the app it was issued to. With a session of user 7, a caller naming 7
// passes, one naming 9 is refused, and one with userId 0 passes only if userFromSession is set.
// That last caller learns its real id through user, which may be null and is written only on
// success.
Status ownerCheck(const std::optional<store::SessionOwner>& owner, const Caller& caller, std::int64_t* user) {
    if (!owner || owner->appId != caller.appId)
        return Status::error(Code::Unauthorized, "session token unknown or expired: log in again");
    bool unnamed = caller.userFromSession && caller.userId == 0;
    if (owner->userId != caller.userId && !unnamed)
        return Status::error(Code::Unauthorized,
                             "user_id " + std::to_string(caller.userId) + " is not the user of this session");
    if (user) *user = owner->userId;
    return Status::success();
}

}  // namespace

Status checkSession(store::Queries& q, const Caller& caller, std::int64_t now, std::int64_t* user) {
    if (Status s = tokenShape(caller); !s.ok()) return s;
    return ownerCheck(q.sessionOwner(hashToken(caller.sessionToken), now), caller, user);
}

// Saves a round of its own for the session lookup by running it in one execAll with the caller's
// statements. Those have already run when ownership is judged, so on an error the caller must not
// use what they produced. With a malformed token none of them runs.
Status checkSession(store::Queries& q, const Caller& caller, std::int64_t now,
                    std::span<const store::Statement> alongside) {
    if (alongside.empty()) return checkSession(q, caller, now);
    if (Status s = tokenShape(caller); !s.ok()) return s;
    const std::string hash = hashToken(caller.sessionToken);
    // The parameter is a view into hash, so hash has to live until execAll returns.
    const store::Param params[] = {std::string_view(hash), now};
    std::optional<store::SessionOwner> owner;
    std::vector<store::Statement> all;
    all.reserve(alongside.size() + 1);
    // If no session matches, this callback does not run, owner stays empty and ownerCheck refuses.
    all.push_back({store::sql::kSessionUser, params,
                   [&](const store::Row& r) { owner = store::SessionOwner{r.i64(0), r.i64(1)}; }});
    all.insert(all.end(), alongside.begin(), alongside.end());
    q.tx().execAll(all);
    return ownerCheck(owner, caller, nullptr);
}

// Returns the plain token, which cannot be read back from the store later. With sessionsPerUser at
// 5, the tenth session prunes nothing and the eleventh cuts the user back to 5. The product is
// taken in 64 bits.
std::string Accounts::issue(store::Queries& q, std::int64_t userId, std::int64_t appId, std::int64_t now) {
    std::string token = newSessionToken();
    q.insertSession(hashToken(token), userId, appId, now, now + options_.sessionTtlSeconds);
    // Pruning costs several times the insert: it runs when a user holds twice the allowance,
    // and brings it back to the allowance.
    if (q.sessionCount(userId) > 2 * std::int64_t{options_.sessionsPerUser})
        q.pruneSessions(userId, now, options_.sessionsPerUser);
    return token;
}

Outcome<Account> Accounts::login(std::int64_t appId, const DeviceLogin& r) {
    using R = Outcome<Account>;
    if (Status s = firstError({checkText("device_id", r.deviceId, 128, false),
                               checkText("app_version", r.appVersion, 32, true),
                               checkText("country", r.country, 16, true), checkText("adid", r.adid, 128, true)});
        !s.ok())
        return R::failure(std::move(s));
    return guarded("login", [&] {
        // Read once outside the transaction body, so a repeated attempt works with the same time.
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            // Must live inside the body: after a RetryTransaction the next pass finds the device,
            // goes through touchLogin and has to report false, although the first pass had
            // inserted a user.
            bool registered = false;
            auto id = q.userIdByDevice(appId, r.deviceId);
            if (!id) {
                id = q.insertUser({appId, r.deviceId, r.appVersion, r.country, r.adid}, now);
                // Another process's first login of this device won: start over and find it.
                if (!q.insertDevice(appId, r.deviceId, *id)) throw store::RetryTransaction{};
                registered = true;
            } else {
                q.touchLogin(*id, r.appVersion, r.country, r.adid, now);
            }
            std::string token = issue(q, *id, appId, now);
            R out = accountOf(q, *id);
            if (!out.ok()) return out;
            out.value.sessionToken = std::move(token);
            out.value.registered = registered;
            return out;
        });
    });
}

// Say the session is user 7's. If the open id is free, it is bound to 7; if it is already 7's,
// only a new token is issued; if it belongs to 12, the answer and the token are for 12, and 7
// keeps its own data.
Outcome<Account> Accounts::bind(const Caller& caller, const WeChatBind& r) {
    using R = Outcome<Account>;
    if (Status s = firstError({checkText("openid", r.openid, 128, false), checkText("token", r.token, 4096, true),
                               checkText("device_id", r.deviceId, 128, true), checkText("name", r.name, 128, true),
                               checkText("avatar_url", r.avatarUrl, 2048, true)});
        !s.ok())
        return R::failure(std::move(s));
    // Asked before store_.write, so no transaction stays open while the verifier works.
    if (!verifier_.verify(r.token, r.openid)) return R::failure(Code::Unauthorized, "the WeChat token was not accepted");
    return guarded("bind", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            // Filled from the session, because caller.userId may be 0 when the request named no
            // user.
            std::int64_t self = 0;
            if (Status s = checkSession(q, caller, now, &self); !s.ok()) return R::failure(std::move(s));
            std::int64_t target = self;
            auto owner = q.userIdByOpenId(caller.appId, r.openid);
            if (owner && *owner != self) {
                // The open id is another account's: this device plays that account from now on,
                // so its next device login does not undo the bind.
                target = *owner;
                // The device moves only if it currently belongs to the session's user; a device id
                // of some third account is left alone.
                if (!r.deviceId.empty() && q.userIdByDevice(caller.appId, r.deviceId) == self)
                    q.moveDevice(caller.appId, r.deviceId, target);
            } else if (!owner) {
                if (!q.bindOpenId(self, {r.openid, "", r.name, r.avatarUrl}, now))
                    return R::failure(Code::Conflict, "this account is already bound to another WeChat account");
            }
            std::string token = issue(q, target, caller.appId, now);
            R out = accountOf(q, target);
            if (!out.ok()) return out;
            out.value.sessionToken = std::move(token);
            return out;
        });
    });
}

Outcome<Account> Accounts::report(const Caller& caller, const store::UserReport& r) {
    using R = Outcome<Account>;
    if (Status s = firstError({checkText("app_version", r.appVersion, 32, true), checkText("name", r.name, 128, true),
                               checkText("did", r.did, 256, true), checkText("af_status", r.afStatus, 256, true),
                               checkText("android_id", r.androidId, 128, true),
                               checkText("af_adset_id", r.afAdsetId, 256, true),
                               checkText("af_keyevent", r.afKeyevent, 256, true)});
        !s.ok())
        return R::failure(std::move(s));
    // Zero is allowed. A negative number refuses the whole report before any row is touched.
    if (r.coin < 0 || r.rvCount < 0) return R::failure(Code::BadRequest, "coin and rv_count must not be negative");
    return guarded("update user", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            q.updateUser(caller.userId, r, now);
            return accountOf(q, caller.userId);
        });
    });
}

// All names are turned into flags before anything is written, so one unknown name refuses the
// whole request and a repeated name counts once. An empty list changes nothing and returns the
// account as it is.
Outcome<Account> Accounts::reset(const Caller& caller, const std::vector<std::string>& fields) {
    using R = Outcome<Account>;
    bool money = false, total = false, coin = false;
    for (const std::string& f : fields) {
        if (f == "money") money = true;
        else if (f == "total_money") total = true;
        else if (f == "coin") coin = true;
        else return R::failure(Code::BadRequest, "fields: only money, total_money and coin can be reset");
    }
    return guarded("reset user", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            if (!q.user(caller.userId)) return R::failure(Code::NotFound, "no user " + std::to_string(caller.userId));
            if (money) {
                auto wallet = q.wallet(caller.userId);
                // A missing wallet or a balance of zero or less needs no entry, so the ledger gets
                // no empty change.
                if (wallet && wallet->balance > 0) {
                    // Keyed by the entry it follows: a repeated reset finds nothing left to clear,
                    // two racing resets of one balance write one entry.
                    auto last = q.lastLedger(caller.userId, 1);
                    std::string reference = "after:" + std::to_string(last.empty() ? 0 : last.front().id);
                    // Money is cleared by a ledger entry, not by overwriting the balance. With 250
                    // in the wallet and 41 as the last entry's id, this books -250 under
                    // "after:41"; with no entries yet the reference is "after:0". It joins the
                    // open transaction through q.
                    auto change = Wallet::applyIn(q, caller.userId, -wallet->balance, kResetReason, reference, now);
                    if (!change.ok()) return R::failure(std::move(change.status));
                }
            }
            if (total) q.resetTotalCredited(caller.userId, now);
            if (coin) q.resetCoin(caller.userId, now);
            return accountOf(q, caller.userId);
        });
    });
}

Outcome<Account> Accounts::show(std::int64_t userId) {
    return guarded("show user", [&] { return store_.read([&](store::Queries& q) { return accountOf(q, userId); }); });
}

// Blocked is stored as 2 and unblocked as 1, so the flag must not be read as a plain true or
// false. A false result from setBlack is answered as an unknown user.
Status Accounts::setBlocked(std::int64_t userId, bool blocked) {
    return guarded("block user", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) {
            return q.setBlack(userId, blocked ? 2 : 1, now)
                       ? Status::success()
                       : Status::error(Code::NotFound, "no user " + std::to_string(userId));
        });
    });
}

}  // namespace server::service
