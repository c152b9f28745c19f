#pragma once
// The game-server routes: each request's app is named by its "app_id" header, whose key and IV
// decipher the body (or the "?en=" query) and encipher the answer, a BaseModel wrapper with
// code 0 on success.
//
// A request the server cannot decipher, unpad, decode or parse as a JSON object gets one fixed
// answer (opaqueAnswer): same status, same body, same length whatever went wrong, and nothing
// of the input in it or in the log. A request that deciphers but breaks a rule gets an
// enciphered wrapper with a non-zero code and a plain message.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

#include "protocol/AccountRecords.h"
#include "protocol/Envelope.h"
#include "server/service/Services.h"

namespace server::http {

struct AppCredentials {
    std::string kind;  // "test" or "release"
    std::int64_t appId = 0;
    std::string key;   // AES key text: 16, 24 or 32 bytes
    std::string iv;    // 16 characters
    // Further "app_id" header values this app's clients send (the legacy client sends its own).
    std::vector<std::int64_t> headerAliases;
};

// The user record as the login answer carries it (session_token empty unless just issued).
protocol::CommLoginResponse loginRecord(const service::Account& account);

class Api {
public:
    static constexpr int kOpaqueStatus = 400;
    static constexpr std::string_view kOpaqueBody = "bad request";

    // Throws std::invalid_argument naming the app when a key or IV is unusable or an app id is
    // given twice.
    Api(service::Services& services, const std::vector<AppCredentials>& apps);

    void install(httplib::Server& server);

    // The user id the current request named (0 when none), for the request log; cleared by take.
    static std::int64_t takeLoggedUser();

    struct App {
        AppCredentials credentials;
        protocol::Envelope envelope;
    };

    // The app a request's headers name, or null (routes of other areas use it too).
    const App* appOf(const httplib::Request& req) const;

private:

    service::Services& services_;
    std::vector<App> apps_;
    std::map<std::int64_t, std::size_t> byHeader_;
};

}  // namespace server::http
