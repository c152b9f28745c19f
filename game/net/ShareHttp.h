#pragma once
// The invitation clients' transport. ShareHttpClient.POST seals the param, sets the caller's
// headers, opens the answer (then decryptFunc, when given) and reads ShareBaseModel: code 0 calls
// back (true, data); another code is only logged; a status other than 200 calls back (false,
// null). ShareHttp POST/PUT read ShareModel and call back (true, data) whatever its code. Both
// are placed on the first scene.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/net/HttpSupport.h"
#include "game/net/PlacedClient.h"

class ShareHttpClient : public netsupport::PlacedClient<ShareHttpClient> {
public:
    template <class T>
    using CallBack = netsupport::Answer2<T>;
    using Headers = std::map<std::string, std::string>;
    using DecryptFunc = std::function<std::string(const std::string&)>;

    static ShareHttpClient* instance() { return Instance(); }

    // The invitation server's base URL; empty: the game server's (MainData's kind).
    std::string baseUrl;

    template <class T>
    void POST(const std::string& url, CallBack<T> callBack, std::optional<std::string> param, const Headers& headers,
              DecryptFunc decryptFunc = nullptr) {
        const std::string full = checkUrl(url);
        send(full, param, headers,
             [full, callBack = std::move(callBack), decryptFunc = std::move(decryptFunc)](const engine::HttpResponse& r) {
                 if (r.status != 200) {
                     if (callBack) callBack(false, std::nullopt);
                     return;
                 }
                 auto text = netsupport::answerText(r, true, NetIdentity::serverAppKey(), "ShareHttpClient");
                 if (!text) return;
                 if (decryptFunc) *text = decryptFunc(*text);
                 if constexpr (netsupport::kTakesText<T>) {
                     if (callBack) callBack(true, std::move(*text));
                 } else {
                     std::optional<T> value;
                     try {
                         netsupport::Wrapped w = netsupport::parseWrapped(*text);
                         if (w.code != 0) {
                             engine::Log::error("ShareHttpClient",
                                                "请求" + full + "错误:" + std::to_string(w.code) + "==>" + w.message);
                             return;
                         }
                         if (!w.data.is_null()) value = netsupport::payloadFrom<T>(w.data);
                     } catch (const std::exception& e) {
                         engine::Log::error("ShareHttpClient", std::string("answer not readable: ") + e.what());
                         return;
                     }
                     if (callBack) callBack(true, std::move(value));
                 }
             });
    }

    std::string checkUrl(std::string_view url) const;

private:
    void send(const std::string& url, const std::optional<std::string>& param, const Headers& headers,
              std::function<void(const engine::HttpResponse&)> done);
};

class ShareHttp : public netsupport::PlacedClient<ShareHttp> {
public:
    enum class HttpType { POST = 0, PUT = 1 };
    template <class T>
    using CallBack = netsupport::Answer2<T>;

    // The invitation package name sent as Pkg-Name; empty: the build's package name.
    std::string applicationId;

    template <class T>
    void Send(HttpType type, const std::string& path, const std::string& param, CallBack<T> callBack) {
        send(type, path, param, [callBack = std::move(callBack)](const engine::HttpResponse& r) {
            if (r.status != 200) {
                if (callBack) callBack(false, std::nullopt);
                return;
            }
            auto text = netsupport::answerText(r, true, NetIdentity::serverAppKey(), "ShareHttp");
            if (!text) return;
            std::optional<T> value;
            try {
                netsupport::Wrapped w = netsupport::parseWrapped(*text);
                engine::Log::info("ShareLog", ">>" + netsupport::redact(w.data.dump()) + "-->" + std::to_string(w.code));
                if (!w.data.is_null()) value = netsupport::payloadFrom<T>(w.data);
            } catch (const std::exception& e) {
                engine::Log::error("ShareHttp", std::string("answer not readable: ") + e.what());
                return;
            }
            if (callBack) callBack(true, std::move(value));
        });
    }
    template <class T>
    void POST(const std::string& path, const std::string& param, CallBack<T> callBack) {
        Send<T>(HttpType::POST, path, param, std::move(callBack));
    }
    template <class T>
    void PUT(const std::string& path, const std::string& param, CallBack<T> callBack) {
        Send<T>(HttpType::PUT, path, param, std::move(callBack));
    }

    // MainData's base URL (release for any kind but 0) + "/" + path.
    std::string url(std::string_view path) const;
    engine::HttpHeaders getHeaders() const;

private:
    void send(HttpType type, const std::string& path, const std::string& param,
              std::function<void(const engine::HttpResponse&)> done);
};
