/*
 * Builds and sends the requests of the two legacy clients. Each client's send turns a relative
 * path into a full URL, passes it to sendLegacy for the shared headers and the sealing, and uses
 * its own RequestHost, so cancelling one client's requests leaves the other's alone. Both take the
 * base URL from HttpClient's ServerType, read at each send, so set it before the first request.
 * HttpClient::GET bypasses this path and takes a full URL.
 */
#include "game/net/HttpClient.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"

namespace netsupport {

// Looked up on each call, so an instance placed later takes over from the defaults at the next
// request.
const SdkData& sdkData() {
    if (const SdkData* s = SdkData::Instance()) return *s;
    static const SdkData defaults;
    return defaults;
}

// Built anew for each request, which lets SessionToken add its header as it stands at that moment.
engine::HttpHeaders legacyHeaders() {
    const SdkData& sdk = sdkData();
    engine::HttpHeaders h = commonHeaders(sdk.APPLICATION_ID, std::to_string(sdk.appID));
    SessionToken::addHeader(h);
    return h;
}

}  // namespace netsupport

namespace {
// The legacy clients' URL rule, shared by both: HttpClient's server kind decides.
std::string encodeUrl(const std::string& oldUrl) {
    // Nothing is encoded here: the path is appended to the base URL after a slash, so pass
    // "en/user/data" without a leading one. Kinds other than 0 and 1 give an empty string.
    const int kind = static_cast<int>(HttpClient::Instance().ServerType);
    if (kind != 0 && kind != 1) return "";
    return HttpConstant::BaseUrl(kind) + "/" + oldUrl;
}

void sendLegacy(netsupport::RequestHost& host, std::string_view tag, engine::HttpMethod method, const std::string& url,
                const std::optional<std::string>& parameter, bool encrypt,
                std::function<void(const engine::HttpResponse&)> done) {
    // serverAppKey is also the key finishLegacy deciphers answers with, so the two must change
    // together.
    auto req = netsupport::makeRequest(method, url, parameter, encrypt, NetIdentity::serverAppKey(),
                                       netsupport::legacyHeaders(), tag);
    // A request that cannot be built is answered at once, before this function returns, so the
    // caller still hears of it. done is called without a test and must not be empty.
    if (!req) return done(netsupport::notSent("body not sealed"));
    host.send(std::move(*req), [done = std::move(done)](engine::HttpResponse r) { done(r); });
}
}  // namespace

// The same rule as the file-local encodeUrl, applied to this object's own ServerType; keep the two
// in step.
std::string HttpClient::getEncodeUrl(const std::string& oldUrl) const {
    const int kind = static_cast<int>(ServerType);
    if (kind != 0 && kind != 1) return "";
    return HttpConstant::BaseUrl(kind) + "/" + oldUrl;
}

void HttpClient::GET(const std::string& url, std::function<void(bool, std::optional<nlohmann::json>)> callBack) {
    engine::HttpRequest req;
    req.url = url;
    host_.send(std::move(req), [callBack = std::move(callBack)](engine::HttpResponse r) {
        // Exactly 200 counts as success; a 204, for example, is reported as a failure.
        if (r.status != 200) {
            engine::Log::warn("HttpClient", "网络错误>>>>" + std::to_string(r.status));
            if (callBack) callBack(false, std::nullopt);
            return;
        }
        // With exceptions switched off by the last argument, a bad body gives a discarded value,
        // which the next test catches.
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        if (j.is_discarded()) {
            engine::Log::error("HttpClient", "answer not readable (" + std::to_string(r.body.size()) + " bytes)");
            return;
        }
        engine::Log::info("HttpClient", "返回数据>>>>" + std::to_string(r.body.size()) + " bytes");
        if (callBack) callBack(true, std::move(j));
    });
}

// The body is sealed whenever there is one. For NEWGET the url already ends in its "?en=" query,
// and parameter is empty.
void HttpClient::send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& parameter,
                      std::function<void(const engine::HttpResponse&)> done) {
    sendLegacy(host_, "HttpClient", method, getEncodeUrl(url), parameter, true, std::move(done));
}

std::string HttpWithdrawal::getEncodeUrl(const std::string& oldUrl) const {
    std::string url = encodeUrl(oldUrl);
    engine::Log::info("HttpWithdrawal", "http>>>>request>>>url>>>" + url);
    return url;
}

void HttpWithdrawal::send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& parameter,
                          bool encrypt, std::function<void(const engine::HttpResponse&)> done) {
    // Worked out once and reused, because getEncodeUrl writes a log line on each call.
    const std::string full = getEncodeUrl(url);
    if (method == engine::HttpMethod::Post)
        engine::Log::info("HttpWithdrawal", "参数>>" + full + ">>" + netsupport::redact(parameter.value_or("")));
    sendLegacy(host_, "HttpWithdrawal", method, full, parameter, encrypt, std::move(done));
}

// The amount is rounded to three decimals in double: 12.3456 becomes about 12345.6, then 12346,
// and is sent as 12.346. Only a negative amount selects the stored balance; 0 is reported as 0.
void HttpWithdrawal::UpdateUserInfo(float money) {
    const SdkData& sdk = netsupport::sdkData();
    // Field for field as the server reads the legacy update; every member is sent.
    nlohmann::ordered_json body = {{"user_id", LocalStore::getInt("user_id", 0)},
                                   {"app_id", sdk.appID},
                                   {"app_version", NetIdentity::appVersion()},
                                   {"coin", 0},
                                   {"money", std::round(double(money < 0 ? DataManager::getCurrentMoney() : money) * 1000) / 1000},
                                   {"rv_count", DataManager::getRvCount()},
                                   {"name", ""}};
    // The empty callback is allowed: finishLegacy tests it before calling, and still logs a failed
    // answer.
    POST<std::string>("en/update/userinfo", body.dump(), nullptr);
}
