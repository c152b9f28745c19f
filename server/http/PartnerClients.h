#pragma once
// The server's own calls to WeChat: the payment service's transfer and the open platform's
// token check, over HTTP to a base URL from the settings (the stand-ins on loopback in tests
// and development).

#include <string>

#include "server/service/Accounts.h"
#include "server/service/Payments.h"

namespace server::http {

class HttpPaymentGateway final : public service::PaymentGateway {
public:
    // timeoutMs bounds connect, send and answer; past it the outcome is Unknown.
    HttpPaymentGateway(std::string baseUrl, int timeoutMs = 5000) : baseUrl_(std::move(baseUrl)), timeoutMs_(timeoutMs) {}
    service::TransferResult transfer(const service::TransferRequest& request) override;

private:
    std::string baseUrl_;
    int timeoutMs_;
};

// Asks the open platform whether an access token vouches for an open id; any failure is a no.
class WxOpenIdVerifier final : public service::OpenIdVerifier {
public:
    WxOpenIdVerifier(std::string baseUrl, int timeoutMs = 5000) : baseUrl_(std::move(baseUrl)), timeoutMs_(timeoutMs) {}
    bool verify(std::string_view accessToken, std::string_view openid) const override;

private:
    std::string baseUrl_;
    int timeoutMs_;
};

}  // namespace server::http
