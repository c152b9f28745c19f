#pragma once
// The main game-server client, a component of the first scene (the first to wake is the
// instance). GET, POST and PUT complete the URL against the MainData server kind's base URL,
// seal the body and open the answer when isEncryption is set, and call back on the main thread
// with (success, message, payload): a status other than 200 gives "网络错误", an answer that
// cannot be read "解析错误", a wrapper code other than 0 its msg. A payload type of std::string
// takes the whole answer text unread. Requests still out when the component goes are dropped.

#include <optional>
#include <string>
#include <string_view>

#include "game/net/HttpSupport.h"
#include "game/net/PlacedClient.h"

class CommHttpClient : public netsupport::WrappedClient<CommHttpClient> {
public:
    friend class netsupport::WrappedClient<CommHttpClient>;

    std::string checkUrl(std::string_view url) const;
    // lang, iv, Content-Type, Pkg-Name (the package name), app_id (MainData's), and the session
    // token once a login has given one.
    engine::HttpHeaders getHeaders() const;

private:
    template <class T>
    void request(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
                 CallBack<T> callBack, bool isEncryption, bool needWrap) {
        send(method, url, param, isEncryption, [callBack = std::move(callBack), isEncryption, needWrap](
                                                   const engine::HttpResponse& r, const std::string& key) {
            netsupport::finishMain<T>(r, isEncryption, needWrap, key, "CommHttpClient",
                                      [](const netsupport::Wrapped& w) { return w.msg; }, callBack);
        });
    }
    void send(engine::HttpMethod method, const std::string& url, const std::optional<std::string>& param,
              bool isEncryption, std::function<void(const engine::HttpResponse&, const std::string& key)> done);
};
