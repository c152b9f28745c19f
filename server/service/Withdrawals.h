#pragma once
// Cash-out applications. One write transaction checks an application against the wallet — the
// amount is a configured tier, the balance covers it, the day's applications of the tier and in
// all are under their limits, the account is not black-listed — then debits the wallet (a
// ledger entry) and records the application, status 1.
//
// The client sends no request id: an application is recognised by (user, amount, client time),
// a unique key, and a repeat is answered as the first one was. Nothing the client says about
// its own counts or balance is read; only the stored wallet, configuration and history are.
//
// Small amounts (up to the operator threshold) are paid inside the request; larger ones wait
// for the operator to approve or reject them, and the payout worker pays approved ones. A
// refused transfer is status 3 and its amount is credited back through the ledger; a transfer
// without an answer stays status 1 and is asked again under the same reference. With a device
// check required, the account's reported device must pass it too.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/WithdrawRecords.h"
#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Payments.h"
#include "server/service/Status.h"
#include "server/store/Store.h"
#include "server/store/WithdrawQueries.h"

namespace server::service {

// The codes of the client's withdrawal error table.
namespace wdcode {
inline constexpr int kOk = 0;
inline constexpr int kPaymentRefused = 7;  // message: the payment service's answer
inline constexpr int kDayLimit = 10000005;
inline constexpr int kBalance = 10000007;
inline constexpr int kBlackListed = 10000026;
}  // namespace wdcode

struct WithdrawalOptions {
    // The configuration key of an app's tiers; apps not listed use configKey.
    std::string configKey = "shoplink_wd_1";
    std::map<std::int64_t, std::string> configKeyByApp;
    int maxPerDay = 5;  // applications per user and server day, all tiers
    // Paid inside the request up to this amount; larger ones wait for the operator. Negative:
    // every application waits.
    std::int64_t payInlineUpTo = 5 * 100'000'000LL;
    std::int64_t leaseSeconds = 60;  // how long a claim keeps other workers off an application
    std::int64_t retrySeconds = 5;   // after a transfer without an answer
    std::string workerName = "server";  // claims of this process (stable across restarts)
};

// Asks the device-fingerprint service whether an anti-fraud device id is a normal user's; any
// failure is a no.
class DeviceCheck {
public:
    virtual ~DeviceCheck() = default;
    virtual bool normal(std::string_view did) const = 0;
};

struct WithdrawRequest {
    Decimal amount;  // withdraw_value, yuan
    std::int64_t t = 0;
    std::string_view openid;
};

// What the route answers: the wrapper's code, msg and message.
struct WithdrawAnswer {
    int code = wdcode::kOk;
    std::string msg;
    std::string message;
    std::int64_t id = 0;  // the application, when one was recorded
    int status = 0;
    bool repeated = false;
};

class Withdrawals {
public:
    Withdrawals(store::Store& store, const Clock& clock, const ServiceOptions& service, WithdrawalOptions options,
                PaymentGateway& gateway)
        : store_(store), clock_(clock), service_(service), options_(std::move(options)), gateway_(gateway) {}

    const WithdrawalOptions& options() const { return options_; }
    PaymentGateway& gateway() { return gateway_; }
    // From then on an application needs the device the account last reported (the client's
    // device check sends it) to pass `check`, asked before any transaction; a device that
    // fails or was never reported is refused as black-listed. Null: no device check.
    void requireDeviceCheck(const DeviceCheck* check) { deviceCheck_ = check; }

    Outcome<WithdrawAnswer> apply(const Caller& caller, const WithdrawRequest& request);
    // The caller's applications, newest first; page from 1, page_size 1..100.
    Outcome<std::vector<protocol::WdLvResponseBen>> list(const Caller& caller, int page, int pageSize);

    // Operator: applications of a status (0: all), oldest first.
    Outcome<std::vector<store::Withdrawal>> byStatus(int status, int limit);
    Status approve(std::int64_t id);
    // Refuses a waiting application and credits its amount back.
    Status reject(std::int64_t id);
    Outcome<std::vector<store::StatusTotal>> totals();

    // The payout worker's side.
    Outcome<std::vector<store::Withdrawal>> claim(std::string_view worker, int limit);
    Outcome<std::int64_t> releaseWorker(std::string_view worker);
    // Records what the payment service said about a claimed application; answers its status.
    Outcome<int> settle(const store::Withdrawal& w, const TransferResult& result, std::string_view worker);
    TransferRequest transferFor(const store::Withdrawal& w) const;

    std::int64_t serverDay(std::int64_t t) const;

private:
    WithdrawAnswer answerOf(const store::Withdrawal& w) const;
    // settle, answering the row after it (null when it vanished).
    Outcome<std::optional<store::Withdrawal>> settleRow(const store::Withdrawal& w, const TransferResult& result,
                                                        std::string_view worker);
    std::shared_ptr<const std::vector<protocol::WdMoneyLevel>> tiersOf(const std::string& text) const;

    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& service_;
    WithdrawalOptions options_;
    PaymentGateway& gateway_;
    const DeviceCheck* deviceCheck_ = nullptr;
    mutable std::mutex tiersMutex_;
    mutable std::string tiersText_;
    mutable std::shared_ptr<const std::vector<protocol::WdMoneyLevel>> tiers_;
};

}  // namespace server::service
