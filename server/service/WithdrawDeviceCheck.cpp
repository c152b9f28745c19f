/*
 * Asks a service over HTTP whether a device is normal, and says yes only to a 200 answer whose
 * JSON object holds "normal" as the boolean true.
 */
#include "server/service/WithdrawDeviceCheck.h"

#include <chrono>

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace server::service {

bool HttpDeviceCheck::normal(std::string_view did) const {
    if (did.empty()) return false;
    httplib::Client client(baseUrl_);
    const auto d = std::chrono::milliseconds(timeoutMs_);
    client.set_connection_timeout(d);
    client.set_read_timeout(d);
    client.set_write_timeout(d);
    httplib::Params params{{"did", std::string(did)}, {"package", package_}};
    auto res = client.Get("/wx/device/check", params, httplib::Headers{});
    if (!res || res->status != 200) return false;
    // With exceptions off, a body that is not JSON parses to a discarded value, which fails the
    // object test.
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (!j.is_object()) return false;
    auto it = j.find("normal");
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace server::service
