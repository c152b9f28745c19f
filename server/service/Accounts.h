#pragma once
// Accounts: a device's first login creates the account, later ones find it; binding attaches a
// WeChat open id, or, when another account owns that open id, moves the device to that account.
// Every login and bind issues a session token; user-scoped requests must carry a live one for
// the user_id they name (checkSession).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Status.h"
#include "server/store/Store.h"

namespace server::service {

struct Account {
    store::User user;
    store::WalletState wallet;
    std::string sessionToken;  // set by login and bind only
    bool registered = false;   // this login created the account
};

struct DeviceLogin {
    std::string_view deviceId;
    std::string_view appVersion;
    std::string_view country;
    std::string_view adid;
};

struct WeChatBind {
    std::string_view token;   // the WeChat access token
    std::string_view openid;
    std::string_view deviceId;
    std::string_view name;
    std::string_view avatarUrl;
};

// Decides whether a WeChat access token vouches for an open id. The trusting one accepts every
// pair: the server has no route to WeChat yet.
class OpenIdVerifier {
public:
    virtual ~OpenIdVerifier() = default;
    virtual bool verify(std::string_view accessToken, std::string_view openid) const = 0;
};

class TrustingVerifier final : public OpenIdVerifier {
public:
    bool verify(std::string_view, std::string_view) const override { return true; }
};

// Inside a transaction: Ok when the caller's token is live, of the caller's app, and its user is
// the one the request names. *user (when given) receives the session's user.
Status checkSession(store::Queries& q, const Caller& caller, std::int64_t now, std::int64_t* user = nullptr);
// The same check, with `alongside` (reads of the named user's own rows) sent with the session's
// look-up, in one round trip on a networked database. Their rows arrive whatever the outcome:
// the caller uses them only when the check passed.
Status checkSession(store::Queries& q, const Caller& caller, std::int64_t now,
                    std::span<const store::Statement> alongside);

class Accounts {
public:
    Accounts(store::Store& store, const Clock& clock, const ServiceOptions& options, const OpenIdVerifier& verifier)
        : store_(store), clock_(clock), options_(options), verifier_(verifier) {}

    Outcome<Account> login(std::int64_t appId, const DeviceLogin& request);
    Outcome<Account> bind(const Caller& caller, const WeChatBind& request);
    Outcome<Account> report(const Caller& caller, const store::UserReport& report);
    // Clears the named members: "money" (a ledger debit of the whole balance), "total_money",
    // "coin". Any other name refuses the whole request.
    Outcome<Account> reset(const Caller& caller, const std::vector<std::string>& fields);

    // Operator commands (no session).
    Outcome<Account> show(std::int64_t userId);
    Status setBlocked(std::int64_t userId, bool blocked);

private:
    std::string issue(store::Queries& q, std::int64_t userId, std::int64_t appId, std::int64_t now);

    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& options_;
    const OpenIdVerifier& verifier_;
};

}  // namespace server::service
