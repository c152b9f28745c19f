#pragma once
// Masters, apprentices and contributions. What a client reports decides nothing by itself:
//
// - A master is bound once per apprentice (a key, so racing binds agree), never to oneself, never
//   into a loop, only to an account of the same app, and only on the apprentice's first server
//   day. Repeating the same bind answers as the first one did.
// - A contribution is booked only from an apprentice to its own master (kind "apprentice") or to
//   its master's master (kind "grand-apprentice"), only in an amount the configuration's tables
//   pay for a count the apprentice can have reached, only while the apprentice has server-confirmed
//   videos not yet reported, and within the day's caps: the master's by the days since the
//   relation was made, the master's master's a fixed number. The one-time amount is booked once
//   per apprentice. A report delivered twice (same client time) is booked once.
// - Contribution coins are not cash: the wallet is not touched here.
//
// Refusals are counted by reason and each writes one log line (tag "invites").

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CommConfigBean.h"
#include "protocol/InviteRecords.h"
#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Status.h"
#include "server/store/Store.h"

namespace server::service {

struct InviteOptions {
    std::string commConfigKey = "config";  // where the tier tables are read from
    std::int64_t onceAmount = 1000;        // the one-time contribution of an apprentice
    int grandDailyCap = 14;                // videos a day the master's master earns from
    int defaultPageSize = 50;              // a ranking asked with page_size 0
    int maxPageSize = 100;
    int maxDays = 366;                     // days of the record answered at most
    // Install attribution: an install is matched to the newest landing-page visit from its
    // address no longer ago than this.
    std::int64_t attributionWindowSeconds = 3600;
    std::int64_t visitsKeptSeconds = 7 * 86400;
    std::string downloadUrl = "/download/shoplink.apk";  // the landing page's download button
};

// Who a landing page names.
struct Inviter {
    std::int64_t id = 0;
    std::string name;
    std::string avatarUrl;
};

namespace invitereason {
inline constexpr std::string_view kNotYourMaster = "contribution: not the master or the master's master";
inline constexpr std::string_view kNoMaster = "contribution: the reporter has no master";
inline constexpr std::string_view kAmount = "contribution: amount not in the table for the count";
inline constexpr std::string_view kNoVideo = "contribution: no confirmed video left to report";
inline constexpr std::string_view kDayCap = "contribution: the day's cap is reached";
inline constexpr std::string_view kOnceTaken = "contribution: the one-time amount was booked already";
inline constexpr std::string_view kBindSelf = "bind: to oneself";
inline constexpr std::string_view kBindTaken = "bind: the apprentice has another master";
inline constexpr std::string_view kBindLoop = "bind: the master is the apprentice's own apprentice";
inline constexpr std::string_view kBindLate = "bind: after the apprentice's first day";
inline constexpr std::string_view kBindUnknown = "bind: no such master";
}  // namespace invitereason

struct ContributionReport {
    std::int64_t masterId = 0;
    std::int64_t value = 0;
    std::int64_t clientT = 0;
};

class Invites {
public:
    Invites(store::Store& store, const Clock& clock, const ServiceOptions& service, InviteOptions options = {})
        : store_(store), clock_(clock), service_(service), options_(std::move(options)) {}

    const InviteOptions& options() const { return options_; }

    // effect 1 when bound (or bound to this master before).
    Outcome<int> bind(const Caller& caller, std::int64_t masterId);
    Outcome<protocol::DisipleData> disciples(const Caller& caller);
    // effect 1 when booked (or booked before with the same amount), 0 for a repeated one-time
    // amount; a report the rules refuse fails with Code::Refused.
    Outcome<int> contribute(const Caller& caller, const ContributionReport& report);
    // 1 when the caller has a paid withdrawal.
    Outcome<int> hasWithdrawn(const Caller& caller);
    Outcome<protocol::ContributionData> contributions(const Caller& caller, int page, int pageSize);
    Outcome<protocol::ContributionRankingList> ranking(const Caller& caller, std::string_view day, int page,
                                                       int pageSize);

    // The inviter a landing page's "userId" names (found: the visit from `address` is kept for
    // attribution); nullopt for no such user.
    Outcome<std::optional<Inviter>> landing(std::string_view userIdText, std::string_view address);
    // The inviter of the newest visit from `address` inside the window; 0 for none.
    Outcome<std::int64_t> attributeInstall(std::string_view address);

    std::int64_t serverDay(std::int64_t t) const;
    // "YYYY-MM-DD" of a server day and back.
    static std::string dayText(std::int64_t day);
    static std::optional<std::int64_t> parseDay(std::string_view text);

    std::int64_t refusals(std::string_view reason) const;

private:
    struct Tables {
        std::vector<protocol::SonNoAddCoin> dayCaps;
        std::vector<protocol::ShareBySonCoin> bySon;
        std::vector<protocol::ShareGrandSonCoin> byGrandSon;
    };
    Tables tablesIn(store::Queries& q);
    Status refuse(std::string_view reason, std::int64_t userId) const;

    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& service_;
    InviteOptions options_;

    mutable std::mutex mutex_;
    mutable std::map<std::string, std::int64_t, std::less<>> refusals_;
    std::string tablesText_;
    Tables tables_;
};

}  // namespace server::service
