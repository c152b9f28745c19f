#pragma once
// The device check that guards withdrawals, over HTTP to the device-fingerprint service's base
// URL from the settings (the stand-in on loopback in tests and development).

#include <string>

#include "server/service/Withdrawals.h"

namespace server::service {

class HttpDeviceCheck final : public DeviceCheck {
public:
    // timeoutMs bounds connect, send and answer; past it the device counts as not normal.
    HttpDeviceCheck(std::string baseUrl, std::string package, int timeoutMs = 5000)
        : baseUrl_(std::move(baseUrl)), package_(std::move(package)), timeoutMs_(timeoutMs) {}
    bool normal(std::string_view did) const override;

private:
    std::string baseUrl_;
    std::string package_;
    int timeoutMs_;
};

}  // namespace server::service
