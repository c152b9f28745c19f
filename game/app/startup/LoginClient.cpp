/*
 * Runs one login attempt at a time over a non-blocking TCP socket. start() splits the address,
 * begins to connect and polls once; later polls notice the connection and count the time down.
 * Each reported result goes through finish(), which closes the socket and clears done_, and a set
 * done_ is what marks an attempt as pending.
 */
#include "game/app/startup/LoginClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// "http://host:port/..." -> host, port; false when it is not of that form.
bool splitUrl(const std::string& url, std::string& host, std::string& port) {
    std::string rest = url;
    if (auto p = rest.find("://"); p != std::string::npos) rest = rest.substr(p + 3);
    if (auto p = rest.find('/'); p != std::string::npos) rest = rest.substr(0, p);
    auto colon = rest.rfind(':');
    if (colon == std::string::npos) {
        host = rest;
        port = "80";
    } else {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    return !host.empty() && !port.empty();
}
}  // namespace

LoginClient::~LoginClient() { closeSocket(); }

void LoginClient::closeSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The callback can run before this returns, on a bad address, an immediate connect error or a
// time-out of zero, so the caller's state must be ready beforehand.
void LoginClient::start(const std::string& url, float timeoutSeconds, Done done) {
    closeSocket();
    done_ = std::move(done);
    connected_ = false;
    left_ = timeoutSeconds;
    std::string host, port;
    if (!splitUrl(url, host, port)) return finish(false, "no server address (server.url)");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only: a name look-up would block the frame.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return finish(false, "bad server address " + url);
    fd_ = ::socket(found->ai_family, SOCK_STREAM, 0);
    if (fd_ < 0) {
        freeaddrinfo(found);
        return finish(false, std::string("socket: ") + std::strerror(errno));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    int rc = ::connect(fd_, found->ai_addr, found->ai_addrlen);
    // errno is saved at once because freeaddrinfo may change it.
    int err = errno;
    freeaddrinfo(found);
    if (rc == 0) {
        connected_ = true;
    } else if (err != EINPROGRESS) {
        return finish(false, std::string("connect: ") + std::strerror(err));
    }
    poll(0);
}

void LoginClient::poll(float dt) {
    if (!done_) return;
    if (!connected_ && fd_ >= 0) {
        pollfd p{fd_, POLLOUT, 0};
        // The zero time-out makes this return at once. A ready socket only means the connect has
        // ended, well or badly; SO_ERROR tells which.
        if (::poll(&p, 1, 0) > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) return finish(false, std::string("connect: ") + std::strerror(err));
            connected_ = true;
        }
    }
    // Time runs on after the connection is made. With 1 second and steps of 0.25, the fourth step
    // reaches 0 and ends the attempt.
    left_ -= dt;
    if (left_ <= 0) finish(false, connected_ ? "the server gave no login answer" : "connect: timed out");
}

void LoginClient::finish(bool success, const std::string& reason) {
    closeSocket();
    // The callback is moved out and done_ emptied before the call, so the callback may start a new
    // login without losing it. A moved-from std::function has no specified content, hence the
    // explicit null.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(success, reason);
}
