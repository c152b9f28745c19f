/*
 * Sends withdrawal requests and turns refusal codes into text for the player. Addresses, headers
 * and keys are read from WithDrawManager for each request, so a change there applies from the next
 * one. The request template in the header calls send, and its answer handler uses GetErrorMsg for
 * anything but a GET.
 */
#include "game/net/WithDrawHttpClient.h"

#include "engine/core/Log.h"
#include "game/cashout/WithDrawManager.h"

namespace {
constexpr std::string_view kWithDrawHttpClientTag = "WithDrawHttpClient";
}

std::string WithDrawHttpClient::checkUrl(std::string_view url) const {
    return netsupport::checkUrl(WithDrawManager::Instance().baseUrl, url);
}

engine::HttpHeaders WithDrawHttpClient::getHeaders() const {
    const WithDrawManager& m = WithDrawManager::Instance();
    engine::HttpHeaders h = netsupport::commonHeaders(m.applicationId, m.appId);
    SessionToken::addHeader(h);
    return h;
}

std::string WithDrawHttpClient::GetErrorMsg(int code, const std::string& msg, const std::string& message) {
    engine::Log::error(kWithDrawHttpClientTag, "GetErrorMsg :" + std::to_string(code) + " msg:" + msg + "  message:" + message);
    switch (code) {
    // Code 7 carries a second wrapper as JSON inside message, and the reason is data.err_code in
    // it. With data {"err_code":"NO_AUTH"} the player gets the risk text; an unreadable wrapper or
    // an unlisted reason gets the general failure text.
    case 7: {
        std::string err;
        try {
            netsupport::Wrapped inner = netsupport::parseWrapped(message);
            if (inner.data.is_object())
                if (auto it = inner.data.find("err_code"); it != inner.data.end() && it->is_string()) err = it->get<std::string>();
        } catch (const std::exception& e) {
            engine::Log::error(kWithDrawHttpClientTag, std::string("withdrawal refusal not readable: ") + e.what());
        }
        if (err == "V2_ACCOUNT_SIMPLE_BAN") return "请微信实名认证后提现";
        if (err == "SYSTEMERROR") return "系统繁忙，请稍后再试。";
        if (err == "NO_AUTH") return "此请求可能存在风险，已被微信拦截";
        return "提现失败";
    }
    case 10000005: return "当日次数达到上限";
    case 10000007: return "余额不足";
    case 10000026:
    case 10000027:
    case 10000035:
    case 10000036:
    case 10000037: return "检测到您是不合法用户不允许提现";
    default: return "提现失败";
    }
}

void WithDrawHttpClient::send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
                              bool isEncryption,
                              std::function<void(const engine::HttpResponse&, const std::string&)> done) {
    const std::string full = checkUrl(url);
    // One copy of the key seals the body and travels on to done, so the answer is opened with the
    // key of its own request even if appKey changes while it is under way.
    const std::string key = WithDrawManager::Instance().appKey;
    auto req = netsupport::makeRequest(method, full, param, isEncryption, key, getHeaders(), kWithDrawHttpClientTag);
    // This path calls done before send returns.
    if (!req) return done(netsupport::notSent("body not sealed"), key);
    host_.send(std::move(*req), [full, key, done = std::move(done)](engine::HttpResponse r) {
        engine::Log::info(kWithDrawHttpClientTag, "http>>>url>>>" + full + " status " + std::to_string(r.status));
        done(r, key);
    });
}
