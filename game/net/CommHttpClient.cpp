/*
 * Sends the main server's requests: it completes the URL, adds the identity headers, has the body
 * built and passes the raw answer on with the key needed to open it.
 */
#include "game/net/CommHttpClient.h"

#include "engine/core/Log.h"

namespace {
constexpr std::string_view kTag = "CommHttpClient";
}

std::string CommHttpClient::checkUrl(std::string_view url) const {
    return netsupport::checkUrl(HttpConstant::BaseUrl(NetIdentity::serverType()), url);
}

engine::HttpHeaders CommHttpClient::getHeaders() const {
    engine::HttpHeaders h = netsupport::commonHeaders(NetIdentity::packageName(), std::to_string(NetIdentity::serverAppID()));
    SessionToken::addHeader(h);
    return h;
}

void CommHttpClient::send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
                          bool isEncryption, std::function<void(const engine::HttpResponse&, const std::string&)> done) {
    const std::string full = checkUrl(url);
    // Read once and captured, so the answer is opened with the key that sealed the request even if
    // the identity changes meanwhile.
    const std::string key = NetIdentity::serverAppKey();
    auto req = netsupport::makeRequest(method, full, param, isEncryption, key, getHeaders(), kTag);
    // A body that cannot be sealed calls done right here, before send returns.
    if (!req) return done(netsupport::notSent("body not sealed"), key);
    host_.send(std::move(*req), [full, key, done = std::move(done)](engine::HttpResponse r) {
        engine::Log::info(kTag, "http>>>url>>>" + full + " status " + std::to_string(r.status));
        done(r, key);
    });
}
