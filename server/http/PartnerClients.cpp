/*
 * Makes two kinds of outgoing HTTP call, each through a fresh client with its own timeouts. A
 * transfer counts as Paid or Refused only when an answer was read and says so; the token check
 * needs status 200 and an explicit errcode of 0.
 */
#include "server/http/PartnerClients.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "protocol/Fields.h"

namespace server::http {

namespace {

void timeouts(httplib::Client& c, int ms) {
    auto d = std::chrono::milliseconds(ms);
    c.set_connection_timeout(d);
    c.set_read_timeout(d);
    c.set_write_timeout(d);
}

}  // namespace

service::TransferResult HttpPaymentGateway::transfer(const service::TransferRequest& r) {
    httplib::Client client(baseUrl_);
    timeouts(client, timeoutMs_);
    nlohmann::json body{{"partner_trade_no", r.reference}, {"openid", r.openid}, {"amount", r.amount},
                        {"desc", r.description}};
    auto res = client.Post("/pay/transfer", body.dump(), "application/json");
    // A missing response does not prove that no money moved: the request may have arrived and only
    // the answer been lost. Hence Unknown and not Refused.
    if (!res) return {service::TransferState::Unknown, {}, "transport: " + httplib::to_string(res.error())};
    if (res->status != 200) return {service::TransferState::Unknown, {}, "HTTP " + std::to_string(res->status)};
    auto answer = protocol::parse<protocol::ResponseError>(res->body);
    if (!answer || answer->return_code != "SUCCESS")
        return {service::TransferState::Unknown, {}, "an answer the server cannot read"};
    if (answer->result_code == "SUCCESS") return {service::TransferState::Paid, *answer, ""};
    return {service::TransferState::Refused, *answer, ""};
}

bool WxOpenIdVerifier::verify(std::string_view accessToken, std::string_view openid) const {
    if (accessToken.empty() || openid.empty()) return false;
    httplib::Client client(baseUrl_);
    timeouts(client, timeoutMs_);
    httplib::Params params{{"access_token", std::string(accessToken)}, {"openid", std::string(openid)}};
    auto res = client.Get("/sns/auth", params, httplib::Headers{});
    if (!res || res->status != 200) return false;
    // With exceptions off, malformed JSON gives a discarded value, which is no object; an object
    // without errcode reads as -1 and fails too.
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    return j.is_object() && j.value("errcode", -1) == 0;
}

}  // namespace server::http
