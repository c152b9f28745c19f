#pragma once
// A stand-in for the WeChat payment service, in process: transfers to an open id, idempotent on
// the reference (a repeated reference gets its first outcome again and pays nothing), with a
// log of every transfer that went out. Fault knobs make it answer the way the real service
// refuses — "V2_ACCOUNT_SIMPLE_BAN", "SYSTEMERROR", "NO_AUTH" — or not at all (a time-out,
// before or after the money went out).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "server/service/Payments.h"

namespace server::standins {

struct PaymentFaults {
    // Open ids that are always refused, with the err_code to refuse them with.
    std::map<std::string, std::string> refuseOpenIds;
    // Chances per new reference (0..1), drawn from a seeded generator.
    double systemErrorRate = 0;     // refused with SYSTEMERROR
    double timeoutRate = 0;         // no answer, nothing paid
    double lostAnswerRate = 0;      // paid, but the answer is lost
    std::uint64_t seed = 1;
};

struct PaidTransfer {
    std::string reference;
    std::string openid;
    std::int64_t amount = 0;
    std::string paymentNo;
};

class PaymentStandIn final : public service::PaymentGateway {
public:
    explicit PaymentStandIn(PaymentFaults faults = {});

    service::TransferResult transfer(const service::TransferRequest& request) override;

    void setFaults(PaymentFaults faults);
    // Every transfer that went out, in order; a reference appears at most once.
    std::vector<PaidTransfer> paid() const;
    // How many times a reference was asked for (answered or not).
    int calls(const std::string& reference) const;
    int totalCalls() const;
    // Waits until at least `count` calls have come in or `timeout` has passed; answers whether
    // they came (for tests that act at a point of another process's progress).
    bool waitForCalls(int count, std::chrono::milliseconds timeout) const;

private:
    struct Outcome {
        bool paid = false;
        protocol::ResponseError answer;
    };

    mutable std::mutex mutex_;
    mutable std::condition_variable called_;
    PaymentFaults faults_;
    std::mt19937_64 random_;
    std::map<std::string, Outcome> outcomes_;  // by reference
    std::map<std::string, int> calls_;
    std::vector<PaidTransfer> paid_;
    int totalCalls_ = 0;
};

// The answer the payment service gives for a refusal with `errCode`.
protocol::ResponseError refusalAnswer(const std::string& reference, const std::string& errCode);

}  // namespace server::standins
