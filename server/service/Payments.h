#pragma once
// The payment service a payout goes through: a transfer of an amount to a WeChat open id under
// a reference the caller chooses. The service is idempotent on the reference, so a transfer
// whose answer was lost is asked again under the same reference and is never paid twice.

#include <cstdint>
#include <string>

#include "protocol/Wrappers.h"

namespace server::service {

struct TransferRequest {
    std::string reference;  // the application's transfer reference
    std::string openid;
    std::int64_t amount = 0;  // wallet units (1e-8 yuan)
    std::string description;
};

enum class TransferState {
    Paid,     // the money went out (now or under this reference before)
    Refused,  // the service said no; nothing went out, and this reference stays refused
    Unknown,  // no answer (time-out, connection lost): ask again under the same reference
};

struct TransferResult {
    TransferState state = TransferState::Unknown;
    protocol::ResponseError answer;  // the service's own answer, as the client's error table reads it
    std::string detail;              // for the log when the state is Unknown
};

class PaymentGateway {
public:
    virtual ~PaymentGateway() = default;
    // Thread-safe; never throws.
    virtual TransferResult transfer(const TransferRequest& request) = 0;
};

}  // namespace server::service
