// The connection layer's bounds: a body above the limit is refused unread, idle keep-alive
// connections hold no worker, a client that stalls inside a request is cut off at the request
// deadline while others are served, and connections above the limit are turned away.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// A hand-driven client socket.
class RawConn {
public:
    explicit RawConn(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
        timeval tv{20, 0};  // a bound for a broken server, not a wait the test relies on
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConn() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void send(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }
    // Everything until the server closes; nullopt when the bound ran out first.
    std::optional<std::string> readToEnd() {
        std::string out;
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) return out;
            if (n < 0) return errno == ECONNRESET ? std::optional<std::string>(out) : std::nullopt;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
};

sh::Limits limits(int workers) {
    sh::Limits l;
    l.workers = workers;
    l.readTimeoutMs = 60000;  // long: only the behaviour under test may end a wait
    l.writeTimeoutMs = 60000;
    l.idleTimeoutMs = 60000;
    return l;
}

TEST(Limits, ABodyAboveTheLimitIsRefusedAndTheServerGoesOn) {
    auto l = limits(2);
    l.maxBodyBytes = 64 * 1024;
    ServerRig rig(l);
    WireClient client(rig.port);
    auto s = client.login("phone-1");
    auto r = client.http().Post(path(wire::kSaveUserData).c_str(), client.headers(s.token),
                                std::string(64 * 1024 + 1, 'A'), "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    WireClient fresh(rig.port);
    EXPECT_EQ(fresh.login("phone-1").id, s.id);
}

TEST(Limits, IdleKeepAliveConnectionsHoldNoWorker) {
    ServerRig rig(limits(1));
    std::vector<std::unique_ptr<RawConn>> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawConn>(rig.port));
    // Two keep-alive clients taking turns on the one worker.
    WireClient a(rig.port), b(rig.port);
    a.http().set_read_timeout(10, 0);
    b.http().set_read_timeout(10, 0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_GT(a.login("phone-a").id, 0);
        ASSERT_GT(b.login("phone-b").id, 0);
    }
}

TEST(Limits, AClientStallingInsideARequestIsCutOffAtTheDeadlineWhileOthersAreServed) {
    auto l = limits(2);
    l.requestTimeoutMs = 300;
    ServerRig rig(l);
    RawConn staller(rig.port);
    staller.send("POST /en/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\napp_id: 101\r\nContent-Length: 100\r\n\r\nabc");
    WireClient client(rig.port);
    client.http().set_read_timeout(10, 0);
    EXPECT_GT(client.login("phone-1").id, 0);
    auto answer = staller.readToEnd();
    ASSERT_TRUE(answer) << "the stalled request was never cut off";
    EXPECT_EQ(answer->find("200 OK"), std::string::npos);
}

TEST(Limits, ConnectionsAboveTheLimitAreTurnedAwayUntilOneCloses) {
    auto l = limits(2);
    l.maxConnections = 2;
    ServerRig rig(l);
    auto first = std::make_unique<RawConn>(rig.port);
    RawConn second(rig.port);
    RawConn third(rig.port);
    third.send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    auto refused = third.readToEnd();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->empty() || refused->rfind("HTTP/1.1 503", 0) == 0) << *refused;
    EXPECT_GE(rig.server->transport().refusedConnections(), 1u);

    first->close();
    // The server learns of the close on its own time; look until it has.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig.server->transport().openConnections() > 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(rig.server->transport().openConnections(), 1u);
    httplib::Client c("127.0.0.1", rig.port);
    auto ok = c.Get("/healthz");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

TEST(Limits, MalformedRequestLinesGetAnAnswerAndTheServerGoesOn) {
    ServerRig rig(limits(2));
    using namespace std::string_literals;
    const std::vector<std::string> junk{
        "\x16\x03\x01\x02\x00 a TLS hello\r\n\r\n"s,  // NUL inside: a literal with its length
        std::string(9000, 'G') + "\r\n\r\n",
        "GET / HTTP/1.1\r\n" + std::string(200, 'h') + ":\r\n\r\n",
    };
    for (const std::string& j : junk) {
        RawConn raw(rig.port);
        raw.send(j);
        auto answer = raw.readToEnd();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->find("200 OK"), std::string::npos);
    }
    httplib::Client c("127.0.0.1", rig.port);
    auto ok = c.Get("/healthz");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

// A server stopped right after it started (a test's set-up that fails, a program told to quit
// at once) stops: the library drops a stop that comes before its accept loop runs.
TEST(Limits, AServerStoppedRightAfterItStartsStops) {
    ServiceRig rig;
    for (int i = 0; i < 50; ++i) {
        sh::HttpConfig config;
        config.bindAddress = "127.0.0.1";
        config.limits.workers = 1;
        config.apps = testApps();
        sh::GameServer server(*rig.services, config, nullptr);
        ASSERT_GT(server.start(), 0);
        server.stop();
    }
}

}  // namespace
