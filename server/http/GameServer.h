#pragma once
// A running game server: the routes over the connection layer on one address, with the request
// log. start() returns once the socket listens, so a client may connect at once.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http/Api.h"
#include "server/http/RequestLog.h"
#include "server/http/Transport.h"
#include "server/service/Services.h"

namespace server::http {

struct HttpConfig {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0: any free port
    Limits limits;
    std::vector<AppCredentials> apps;
    // Routes of other areas, installed after the game API's (they may use its apps).
    std::vector<std::function<void(httplib::Server&, const Api&)>> extraRoutes;
};

class GameServer {
public:
    // log may be null (no request lines).
    GameServer(service::Services& services, const HttpConfig& config, RequestLog* log);
    ~GameServer();

    // The port it listens on. Throws std::runtime_error when the address cannot be bound.
    int start();
    void stop();
    int port() const { return port_; }
    Transport& transport() { return *transport_; }

private:
    HttpConfig config_;
    std::unique_ptr<Transport> transport_;
    Api api_;
    RequestLog* log_;
    std::thread thread_;
    std::atomic<bool> listenReturned_{false};
    int port_ = 0;
};

}  // namespace server::http
