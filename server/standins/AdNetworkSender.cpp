/*
 * Turns a callback into a signed request target and sends it as a GET to the loopback server; send
 * is just target followed by sendTarget.
 */
#include "server/standins/AdNetworkSender.h"

#include <httplib.h>

namespace server::standins {

std::string AdNetworkSender::target(const protocol::adcallback::Callback& c) const {
    return "/" + std::string(protocol::adcallback::kPath) + "?" + protocol::adcallback::signedQuery(c, keyId_, key_);
}

int AdNetworkSender::sendTarget(const std::string& t) const {
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(30, 0);
    auto r = http.Get(t.c_str());
    // r is empty when no response came, so a read that times out also gives 0.
    return r ? r->status : 0;
}

int AdNetworkSender::send(const protocol::adcallback::Callback& c) const { return sendTarget(target(c)); }

}  // namespace server::standins
