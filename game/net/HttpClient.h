#pragma once
// The legacy clients. SdkData holds their settings (placed on the first scene); HttpClient lives
// on the persistent "SingletonRoot" object, made on first use with the DEBUG server kind;
// HttpWithdrawal is placed on the first scene. Both go to the base URL of their own ServerType
// (HttpClient's), not MainData's. Answers are always deciphered and read as BaseModel: code 0
// or 200 calls back (true, data); another code or a status other than 200 (false, null); an
// answer that cannot be read ends the request without a callback.

#include <optional>
#include <string>
#include <string_view>

#include "game/data/MainData.h"
#include "game/framework/util/SingletonPlaced.h"
#include "game/framework/util/SingletonRooted.h"
#include "game/net/HttpSupport.h"

class SdkData : public SingletonPlaced<SdkData> {
public:
    static inline const std::string kDefaultApplicationId = "com.tolvane.fight.fun";
    int appID = 2;
    int VersionCode = 0;
    std::string configKey;
    std::string APPLICATION_ID = kDefaultApplicationId;
};

namespace netsupport {
// SdkData's values, or its defaults when none is placed.
const SdkData& sdkData();

// The legacy reading of an answer (see HttpClient).
template <class T>
void finishLegacy(const engine::HttpResponse& r, std::string_view tag, const Answer2<T>& done) {
    if (r.status != 200) {
        engine::Log::error(tag, "http>>>res>>>error" + r.error);
        if (done) done(false, std::nullopt);
        return;
    }
    auto text = answerText(r, true, NetIdentity::serverAppKey(), tag);
    if (!text) return;
    std::optional<T> value;
    try {
        Wrapped w = parseWrapped(*text);
        if (w.code != 0 && w.code != 200) {
            engine::Log::error(tag, "http>>>res>>>error code=" + std::to_string(w.code) + ">>>>msg:" + w.msg);
            if (done) done(false, std::nullopt);
            return;
        }
        if (!w.data.is_null()) value = payloadFrom<T>(w.data);
    } catch (const std::exception& e) {
        engine::Log::error(tag, std::string("answer not readable: ") + e.what());
        return;
    }
    if (done) done(true, std::move(value));
}

engine::HttpHeaders legacyHeaders();
}  // namespace netsupport

class HttpClient : public SingletonRooted<HttpClient> {
public:
    template <class T>
    using CallBack = netsupport::Answer2<T>;

    ::ServerType ServerType = ::ServerType::DEBUG;

    // GET url?en=<sealed key=parameter&app_ver=<dotted version>&app_id=<SdkData.appID>>.
    template <class T>
    void NEWGET(const std::string& url, const std::string& parameter, CallBack<T> callBack) {
        auto q = AesCbcUtil::EncodeQuery(parameter, NetIdentity::appVersion(), std::to_string(netsupport::sdkData().appID));
        if (!q) {
            engine::Log::warn("HttpClient", "query not sealed: " + std::string(q.message()));
            if (callBack) callBack(false, std::nullopt);
            return;
        }
        send(engine::HttpMethod::Get, url + "?en=" + *q, std::nullopt, wrap<T>(std::move(callBack)));
    }
    template <class T>
    void POST(const std::string& url, std::optional<std::string> parameter, CallBack<T> callBack) {
        send(engine::HttpMethod::Post, url, parameter, wrap<T>(std::move(callBack)));
    }

    // The ServerType base URL + "/" + oldUrl; empty for a kind other than DEBUG and RELEASE.
    std::string getEncodeUrl(const std::string& oldUrl) const;

    // A plain GET of a full URL (no headers, cipher or wrapper), for outside services: status
    // 200 with a JSON body calls back (true, body); another status (false, null); a body that
    // is not JSON is logged and not reported. Neither the URL nor the body is logged: both may
    // carry credentials.
    void GET(const std::string& url, std::function<void(bool, std::optional<nlohmann::json>)> callBack);
    std::size_t pending() const { return host_.pending(); }

protected:
    void onDestroy() override { host_.cancelAll(); }

private:
    template <class T>
    static std::function<void(const engine::HttpResponse&)> wrap(CallBack<T> callBack) {
        return [callBack = std::move(callBack)](const engine::HttpResponse& r) {
            netsupport::finishLegacy<T>(r, "HttpClient", callBack);
        };
    }
    void send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& parameter,
              std::function<void(const engine::HttpResponse&)> done);

    netsupport::RequestHost host_;
};

class HttpWithdrawal : public SingletonPlaced<HttpWithdrawal> {
public:
    template <class T>
    using CallBack = netsupport::Answer2<T>;

    // GET url?en=<sealed key=SdkData.configKey&app_ver=SdkData.VersionCode&app_id=SdkData.appID>,
    // with parameter as the (plain) body when given.
    template <class T>
    void GET(const std::string& url, std::optional<std::string> parameter, CallBack<T> callBack) {
        const SdkData& sdk = netsupport::sdkData();
        auto q = AesCbcUtil::EncodeQuery(sdk.configKey, std::to_string(sdk.VersionCode), std::to_string(sdk.appID));
        if (!q) {
            engine::Log::warn("HttpWithdrawal", "query not sealed: " + std::string(q.message()));
            if (callBack) callBack(false, std::nullopt);
            return;
        }
        send(engine::HttpMethod::Get, url + "?en=" + *q, parameter, false, wrap<T>(std::move(callBack)));
    }
    template <class T>
    void POST(const std::string& url, std::optional<std::string> parameter, CallBack<T> callBack) {
        send(engine::HttpMethod::Post, url, parameter, true, wrap<T>(std::move(callBack)));
    }

    // HttpClient's ServerType base URL + "/" + oldUrl (empty for another kind); logged.
    std::string getEncodeUrl(const std::string& oldUrl) const;

    // The legacy balance report: money, or the legacy balance when money is negative.
    void UpdateUserInfo(float money);
    std::size_t pending() const { return host_.pending(); }

protected:
    void onDestroy() override {
        host_.cancelAll();
        SingletonPlaced::onDestroy();
    }

private:
    template <class T>
    static std::function<void(const engine::HttpResponse&)> wrap(CallBack<T> callBack) {
        return [callBack = std::move(callBack)](const engine::HttpResponse& r) {
            netsupport::finishLegacy<T>(r, "HttpWithdrawal", callBack);
        };
    }
    void send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& parameter,
              bool encrypt, std::function<void(const engine::HttpResponse&)> done);

    netsupport::RequestHost host_;
};
