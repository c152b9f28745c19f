#pragma once
// The ad network's side of an impression confirmation: signs a callback with the network's key
// (from its own settings) and sends it to the game server, as the network does when it grants a
// reward. Loopback only.

#include <string>

#include "protocol/AdCallback.h"

namespace server::standins {

class AdNetworkSender {
public:
    AdNetworkSender(int port, std::string keyId, std::string key)
        : port_(port), keyId_(std::move(keyId)), key_(std::move(key)) {}

    // "/ads/imp_callback?..." for the callback.
    std::string target(const protocol::adcallback::Callback& c) const;
    // The HTTP status of the server's answer (0 when it could not be reached).
    int send(const protocol::adcallback::Callback& c) const;
    int sendTarget(const std::string& target) const;

private:
    int port_;
    std::string keyId_;
    std::string key_;
};

}  // namespace server::standins
