/*
 * Builds and sends the requests of the two invitation clients. Both send methods take the same
 * path: headers with the session token, a body sealed by makeRequest under the server app key,
 * then host_, which cancels what is still pending when the client is destroyed. They differ in how
 * the URL and the headers are made.
 */
#include "game/net/ShareHttp.h"

#include "engine/core/Log.h"

std::string ShareHttpClient::checkUrl(std::string_view url) const {
    return netsupport::checkUrl(baseUrl.empty() ? HttpConstant::BaseUrl(NetIdentity::serverType()) : baseUrl, url);
}

void ShareHttpClient::send(const std::string& url, const std::optional<std::string>& param, const Headers& headers,
                           std::function<void(const engine::HttpResponse&)> done) {
    engine::Log::info("ShareHttpClient", "url>>" + url);
    engine::HttpHeaders h(headers.begin(), headers.end());
    // h is a copy, so the caller's own header map stays without the token.
    SessionToken::addHeader(h);
    auto req = netsupport::makeRequest(engine::HttpMethod::Post, url, param, true, NetIdentity::serverAppKey(),
                                       std::move(h), "ShareHttpClient");
    // With no request to send, done runs inside this call, before POST returns.
    if (!req) return done(netsupport::notSent("body not sealed"));
    host_.send(std::move(*req), [done = std::move(done)](engine::HttpResponse r) { done(r); });
}

std::string ShareHttp::url(std::string_view path) const {
    // Every server type but 0 is treated as 1. The slash is added here, so "a/b" gives the base
    // URL plus "/a/b".
    return HttpConstant::BaseUrl(NetIdentity::serverType() == 0 ? 0 : 1) + "/" + std::string(path);
}

engine::HttpHeaders ShareHttp::getHeaders() const {
    engine::HttpHeaders h = netsupport::commonHeaders(applicationId.empty() ? NetIdentity::packageName() : applicationId,
                                                      std::to_string(NetIdentity::serverAppID()));
    SessionToken::addHeader(h);
    return h;
}

void ShareHttp::send(HttpType type, const std::string& path, const std::string& param,
                     std::function<void(const engine::HttpResponse&)> done) {
    auto req = netsupport::makeRequest(type == HttpType::PUT ? engine::HttpMethod::Put : engine::HttpMethod::Post,
                                       url(path), param, true, NetIdentity::serverAppKey(), getHeaders(), "ShareHttp");
    if (!req) return done(netsupport::notSent("body not sealed"));
    host_.send(std::move(*req), [done = std::move(done)](engine::HttpResponse r) { done(r); });
}
