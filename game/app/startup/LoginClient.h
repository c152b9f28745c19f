#pragma once
// LoginClient: the start-up login against the game server at the setting "server.url"
// ("http://host:port"). There is no login protocol on the server yet, so a reachable server
// still ends in a failure once the time-out passes; a refused or missing address fails at once.
// Nothing blocks: start() opens a non-blocking connection, poll() advances it each frame and
// reports exactly once through the callback.

#include <functional>
#include <string>

class LoginClient {
public:
    using Done = std::function<void(bool success, const std::string& reason)>;

    LoginClient() = default;
    LoginClient(const LoginClient&) = delete;
    LoginClient& operator=(const LoginClient&) = delete;
    ~LoginClient();

    // Starts a login; a login still running is dropped without its callback.
    void start(const std::string& url, float timeoutSeconds, Done done);
    // Advances the pending login by dt seconds; the callback may run from here.
    void poll(float dt);
    bool pending() const { return static_cast<bool>(done_); }

private:
    void finish(bool success, const std::string& reason);
    void closeSocket();

    int fd_ = -1;
    bool connected_ = false;
    float left_ = 0;
    Done done_;
};
