#pragma once
// The withdrawal client: the main client's rules with WithDrawManager's copies of the base URL,
// package name, app id and key. A refused GET reports the wrapper's msg; a refused POST or PUT
// the withdrawal error table's text (GetErrorMsg). Placed on the first scene like the main client.

#include <optional>
#include <string>
#include <string_view>

#include "game/net/HttpSupport.h"
#include "game/net/PlacedClient.h"

class WithDrawHttpClient : public netsupport::WrappedClient<WithDrawHttpClient> {
public:
    friend class netsupport::WrappedClient<WithDrawHttpClient>;

    static WithDrawHttpClient* instance() { return Instance(); }

    std::string checkUrl(std::string_view url) const;
    engine::HttpHeaders getHeaders() const;
    // The player's text for a refused withdrawal POST or PUT (logged with the wrapper's fields).
    static std::string GetErrorMsg(int code, const std::string& msg, const std::string& message);

private:
    template <class T>
    void request(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
                 CallBack<T> callBack, bool isEncryption, bool needWrap) {
        const bool table = method != engine::HttpMethod::Get;
        send(method, url, param, isEncryption,
             [callBack = std::move(callBack), isEncryption, needWrap, table](const engine::HttpResponse& r,
                                                                              const std::string& key) {
                 netsupport::finishMain<T>(
                     r, isEncryption, needWrap, key, "WithDrawHttpClient",
                     [table](const netsupport::Wrapped& w) { return table ? GetErrorMsg(w.code, w.msg, w.message) : w.msg; },
                     callBack);
             });
    }
    void send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
              bool isEncryption, std::function<void(const engine::HttpResponse&, const std::string& key)> done);
};
