#pragma once
// The payout worker: takes approved applications with a row claim (a lease in the store, so
// any number of workers in any number of processes never work on one application at once),
// asks the payment service under the application's own reference and records the outcome. A
// worker that dies mid-payment leaves a claim that lapses with its lease; restarted under the
// same name it lets go of its old claims at once. Either way the next attempt reuses the
// reference, so the payment service pays it at most once.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "server/service/Payments.h"
#include "server/service/Withdrawals.h"

namespace server::service {

struct PayoutStats {
    int claimed = 0;
    int paid = 0;
    int refused = 0;
    int unknown = 0;
};

class PayoutWorker {
public:
    PayoutWorker(Withdrawals& withdrawals, PaymentGateway& gateway, std::string name, int batch = 16)
        : withdrawals_(withdrawals), gateway_(gateway), name_(std::move(name)), batch_(batch) {}

    const std::string& name() const { return name_; }
    // Lets go of the claims this worker's name held before a restart; answers how many.
    std::int64_t recover();
    // One round: claim a batch and pay it. Store failures are logged and end the round.
    PayoutStats runOnce();
    // Rounds until stop(); between empty rounds it waits pollMs (or until wake()).
    void run(int pollMs);
    void stop();
    void wake();

private:
    Withdrawals& withdrawals_;
    PaymentGateway& gateway_;
    std::string name_;
    int batch_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    bool woken_ = false;
};

}  // namespace server::service
