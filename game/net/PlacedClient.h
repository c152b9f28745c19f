#pragma once
// What the placed HTTP clients share: one instance on the first scene whose requests go with it
// (none of their callbacks reaches a destroyed client), and for the clients that read the
// wrapper answer, GET, POST and PUT over the client's own request<T>.

#include <optional>
#include <string>
#include <utility>

#include "game/framework/util/SingletonPlaced.h"
#include "game/net/HttpSupport.h"

namespace netsupport {

template <class Client>
class PlacedClient : public SingletonPlaced<Client> {
public:
    std::size_t pending() const { return host_.pending(); }

protected:
    void onDestroy() override {
        host_.cancelAll();
        SingletonPlaced<Client>::onDestroy();
    }

    RequestHost host_;
};

// Client has request<T>(method, url, param, callBack, isEncryption, needWrap), reachable from
// here (a friend when private).
template <class Client>
class WrappedClient : public PlacedClient<Client> {
public:
    template <class T>
    using CallBack = Answer<T>;

    template <class T>
    void GET(const std::string& url, CallBack<T> callBack, bool isEncryption = true, bool needWrap = true) {
        self().template request<T>(engine::HttpMethod::Get, url, std::nullopt, std::move(callBack), isEncryption,
                                   needWrap);
    }
    template <class T>
    void POST(const std::string& url, std::optional<std::string> param, CallBack<T> callBack, bool isEncryption = true,
              bool needWrap = true) {
        self().template request<T>(engine::HttpMethod::Post, url, param, std::move(callBack), isEncryption, needWrap);
    }
    template <class T>
    void PUT(const std::string& url, std::optional<std::string> param, CallBack<T> callBack, bool isEncryption = true,
             bool needWrap = true) {
        self().template request<T>(engine::HttpMethod::Put, url, param, std::move(callBack), isEncryption, needWrap);
    }

private:
    Client& self() { return static_cast<Client&>(*this); }
};

}  // namespace netsupport
