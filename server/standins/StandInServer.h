#pragma once
// The outside services the server and game talk to, on one loopback listener of their own:
//   WeChat open platform  GET /wx/authorize?account=NAME   -> {"code": ...} (the host's login step)
//                         GET /sns/oauth2/access_token?appid=&secret=&code=&grant_type=authorization_code
//                         GET /sns/auth?access_token=&openid=   (does the token vouch for the open id)
//                         GET /sns/userinfo?access_token=&openid=
//                         GET /wx/avatar/OPENID.png             (a picture made by code)
//                         GET /wx/device/check?did=&package=    -> {"normal": bool}
//   WeChat payment        POST /pay/transfer {partner_trade_no, openid, amount, desc}
// Codes are single-use and expire with their tokens as the real platform's do. The payment
// routes answer from a PaymentStandIn (its fault knobs apply); a transfer without an answer
// is HTTP 504.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <httplib.h>

#include "server/standins/PaymentStandIn.h"

namespace server::standins {

struct WxSettings {
    std::string appId = "wx-shoplink";
    std::string appSecret;  // "" accepts any secret (tests)
    std::set<std::string> abnormalDevices;  // device ids the device check calls abnormal
    std::int64_t tokenSeconds = 7200;
};

class StandInServer {
public:
    StandInServer(WxSettings wx, PaymentStandIn& payments);
    ~StandInServer();

    // Listens on 127.0.0.1:port (0 = any); answers the port. Throws when it cannot bind.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The open id WeChat gives an account name (stable).
    static std::string openIdOf(const std::string& account);

private:
    struct Token {
        std::string openid;
        std::string account;
        std::int64_t expiresAt = 0;
    };
    void install();

    WxSettings wx_;
    PaymentStandIn& payments_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> listenReturned_{false};
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> codes_;  // code -> account
    std::map<std::string, Token> tokens_;       // access token -> owner
};

}  // namespace server::standins
