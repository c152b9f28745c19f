#pragma once
// Cash for rewarded videos and the named gifts. The client's word decides no amount:
//
// - An impression is paid only after the ad network has confirmed it server to server (a signed
//   callback, stored once per impression id), only to the user the network named, once, with an
//   amount from our table and the revenue the network reported. A check that comes before its
//   callback waits a bounded time for it, polling the store so that a callback received by
//   another process counts.
// - Each paid video raises the user's count of the server day, refused at the configured daily
//   limit in the same statement; the count is mirrored to the cache entry the client reads.
// - Named rewards are ledger entries keyed by what makes them once-only (the user, the day).
//   The piggy-bank claim is capped by what the server's own record of the previous day's paid
//   videos allows under the client's conversion rule.
//
// Refusals are counted by reason and each writes one log line (tag "rewards").

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Decimal.h"
#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Status.h"
#include "server/store/RewardQueries.h"
#include "server/store/Store.h"

namespace server::service {

struct NamedRewardRule {
    int redEnvelopeId = 0;
    std::int64_t amount = 0;  // wallet units
};

struct RewardOptions {
    // Key id -> HMAC key of the ad network's callbacks. Empty: no callback verifies.
    std::map<std::string, std::string, std::less<>> callbackKeys;
    std::int64_t callbackMaxAgeSeconds = 3600;   // older callbacks are refused
    std::int64_t callbackMaxAheadSeconds = 300;  // tolerated clock difference the other way
    int checkWaitMs = 3000;  // how long a check waits for its callback
    int checkPollMs = 20;
    // Checks that may wait at once: a waiting check holds an HTTP worker, and the callbacks it
    // waits for need workers too. Beyond this a check without its callback answers at once.
    int maxWaitingChecks = 2;
    bool testMode = false;   // test impressions are paid only while this is on
    // An impression pays revenue x percent / 100, cut to cents, kept within [min, max].
    int revenuePercent = 50;
    std::int64_t videoMin = 1'000'000;     // 0.01 yuan
    std::int64_t videoMax = 50'000'000;    // 0.50 yuan
    std::int64_t maxRevenue = 100 * 100'000'000LL;  // a reported revenue above this is refused
    NamedRewardRule newUser{2, 30'000'000};  // type "1", once per user
    NamedRewardRule signIn{3, 1'000'000};    // type "2", once per server day
    int piggyRedEnvelopeId = 1;              // type "4", once per server day, capped
    // The configuration keys the daily limit and the piggy-bank shares are read from.
    std::string commConfigKey = "config";
    std::string withdrawalConfigKey = "shoplink_wd_1";
    // Called when a check starts waiting for its callback (tests use it to deliver one late).
    std::function<void(std::string_view impId)> onWait;
};

namespace rewardreason {
inline constexpr std::string_view kImpression = "ad_impression";
inline constexpr std::string_view kNewUser = "gift_new_user";
inline constexpr std::string_view kSignIn = "gift_sign_in";
inline constexpr std::string_view kPiggy = "piggy_claim";
}  // namespace rewardreason

// Members of a callback's query, decoded.
using CallbackMembers = std::multimap<std::string, std::string, std::less<>>;

enum class CallbackAnswer { Stored, Duplicate };

struct AdCheckRequest {
    std::string_view uniqId;
    Decimal rvValue;  // the client's word, kept for audit
    int isTest = 0;
    int isMoney = 1;
};

struct NamedRewardRequest {
    std::string_view type;
    int redEnvelopeId = 0;
    Decimal money;  // the client's amount: only the piggy-bank claim reads it, as a ceiling
};

// The user record after a grant.
struct RewardAccount {
    store::User user;
    store::WalletState wallet;
    std::int64_t dayVideos = 0;
    std::int64_t dayAmount = 0;
};

struct Grant {
    bool valid = false;
    std::int64_t amount = 0;  // wallet units
    std::string refusal;      // why not valid (for the log and tests)
    RewardAccount account;
};

class Rewards {
public:
    Rewards(store::Store& store, const Clock& clock, const ServiceOptions& service, RewardOptions options)
        : store_(store), clock_(clock), service_(service), options_(std::move(options)) {}

    const RewardOptions& options() const { return options_; }

    // The network's callback. Failure codes: BadRequest (malformed, stale, unknown user),
    // Unauthorized (unknown key id or wrong signature), Conflict (the id was stored with other
    // members).
    Outcome<CallbackAnswer> acceptCallback(const CallbackMembers& members);

    Outcome<Grant> checkAd(const Caller& caller, const AdCheckRequest& request);
    Outcome<Grant> namedReward(const Caller& caller, const NamedRewardRequest& request);

    // Today's paid videos of a user and the limit in force.
    Outcome<std::int64_t> dayVideos(std::int64_t userId);
    std::int64_t dailyLimit();
    // The server's own risk check: false for a black-listed account (nothing is paid to it).
    bool riskUser(std::int64_t userId);

    std::int64_t serverDay(std::int64_t t) const;
    std::int64_t refusals(std::string_view reason) const;
    std::int64_t refusalsTotal() const;

private:
    struct Shares {
        int start = 0;
        int end = 0;
    };
    void refused(std::string_view reason, std::int64_t userId) const;
    Grant invalid(std::string_view reason, std::int64_t userId) const;
    std::int64_t videoAmount(std::int64_t revenue) const;
    std::int64_t limitIn(store::Queries& q);
    Shares sharesIn(store::Queries& q);
    // The same from the settings' text, read by the caller.
    std::int64_t limitOf(std::string text);
    Shares sharesOf(std::string text);
    RewardAccount accountIn(store::Queries& q, std::int64_t userId, std::int64_t day);
    // What the read before the pay saw: the callback row and the settings in force.
    struct PayContext {
        store::AdCallbackRow callback;
        std::int64_t limit = 0;
        Shares shares;
    };
    Outcome<Grant> payImpression(std::int64_t userId, const AdCheckRequest& request, const PayContext& context);
    // payImpression's transaction in two batches of statements, for a backend across a network:
    // the rows a pay is decided on (read with whatever else the first batch needs), then the
    // changes.
    struct PayAmounts {
        std::int64_t amount = 0;
        std::int64_t coins = 0;
        std::int64_t now = 0;
        std::int64_t day = 0;
    };
    struct PayRows {
        PayRows(std::int64_t userId, std::int64_t day, std::int64_t now);
        PayRows(const PayRows&) = delete;
        // The statements that fill this, for a batch; valid while this lives.
        void appendTo(std::vector<store::Statement>& batch);

        std::optional<store::User> user;
        std::int64_t allVideos = 0;
        store::AdDayTotals today;  // the day's counter before this check
        std::optional<store::WalletState> wallet;
        std::optional<std::string> cacheText;

    private:
        std::int64_t userId_, day_, now_;
        store::Param byUser_[1];
        store::Param rows_[8];
    };
    Outcome<Grant> payBatched(store::Queries& q, std::int64_t userId, const AdCheckRequest& request,
                              const PayContext& context, const PayAmounts& pay, bool& paidMeanwhile,
                              std::string& why);
    Outcome<Grant> payWith(store::Queries& q, PayRows& rows, std::int64_t userId, const AdCheckRequest& request,
                           const PayContext& context, const PayAmounts& pay, bool& paidMeanwhile, std::string& why);
    // The whole check in one write transaction: the session, the callback, the settings and the
    // pay's rows in its first batch. Null when the callback is not there yet.
    Outcome<std::optional<Grant>> checkInOne(const Caller& caller, const AdCheckRequest& request);

    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& service_;
    RewardOptions options_;

    std::atomic<int> waiting_{0};
    mutable std::mutex refusalsMutex_;
    mutable std::map<std::string, std::int64_t, std::less<>> refusals_;

    std::mutex configMutex_;
    std::string limitText_;
    std::int64_t limit_ = 0;
    std::string sharesText_;
    Shares shares_;
};

}  // namespace server::service
