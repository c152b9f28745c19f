// Servers that misbehave on purpose: bodies that never end or unpack into gigabytes, answers that
// drip in past the time-out. The client must fail such a request cleanly and keep its frames short.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// The packaged library is built with these; the header must see them too (see HttpTest.cpp).
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The most curl hands the body callback at once (its CURL_MAX_WRITE_SIZE).
constexpr std::size_t kChunk = 16 * 1024;

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// gzip of `size` zero bytes: a few kilobytes on the wire.
std::string gzipOfZeros(std::size_t size) {
    httplib::detail::gzip_compressor gzip;
    const std::string block(1 << 20, '\0');
    std::string out;
    auto sink = [&out](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
    };
    for (std::size_t done = 0; done < size; done += block.size()) {
        if (!gzip.compress(block.data(), block.size(), done + block.size() >= size, sink)) return {};
    }
    return out;
}

// A raw HTTP server on 127.0.0.1 that reads each request and answers it with `answer`, one
// connection at a time, on its own thread. An answer ends when it is done or the client left.
class HostileServer {
public:
    using Answer = std::function<void(int fd)>;

    explicit HostileServer(Answer answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listener_, 8) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port_ = ntohs(addr.sin_port);
        }
        thread_ = std::thread([this] { serve(); });
    }

    ~HostileServer() {
        ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
        thread_.join();
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    bool listening() const { return port_ > 0; }

    // The headers and then bytes of `piece` until the client hangs up (or `cap` bytes went out).
    static Answer endless(std::string headers, std::string piece, std::size_t cap = std::size_t{256} << 20) {
        return [headers = std::move(headers), piece = std::move(piece), cap](int fd) {
            if (!sendAll(fd, headers)) return;
            for (std::size_t sent = 0; sent < cap && sendAll(fd, piece); sent += piece.size()) {
            }
        };
    }

private:
    void serve() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // A client that stops reading cannot hold the server (and the test's end) for ever.
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            answer_(fd);
            ::close(fd);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drives the client like a frame loop until the request is done; counts the polls.
struct Outcome {
    std::optional<HttpResponse> response;
    int polls = 0;
};

Outcome run(Http& http, const std::function<void(Http::Done)>& start) {
    Outcome out;
    start([&out](HttpResponse r) { out.response = std::move(r); });
    // Only keeps a broken build from hanging; nothing here measures time.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!out.response && std::chrono::steady_clock::now() < limit) {
        http.waitForActivity(50);
        http.poll();
        ++out.polls;
    }
    return out;
}

const std::string kOpenEnded = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";

std::string gzipHeaders(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

class HttpHostileTest : public ::testing::Test {
protected:
    testsupport::LogCapture logs_;
    testsupport::TempDir tmp_;
};

TEST_F(HttpHostileTest, BodiesOverTheLimitFailTheRequest) {
    static const std::string bomb = gzipOfZeros(std::size_t{32} << 20);
    ASSERT_FALSE(bomb.empty());
    ASSERT_LT(bomb.size(), std::size_t{1} << 20) << "the bomb itself is within the limit";
    struct Case {
        const char* name;
        HostileServer::Answer answer;
        bool download;
    };
    const Case cases[] = {
        {"gzip bomb", HostileServer::endless(gzipHeaders(bomb.size()) + bomb, {}, 0), false},
        {"endless body", HostileServer::endless(kOpenEnded, std::string(64 * 1024, 'x')), false},
        {"declared length over the limit",
         HostileServer::endless("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\nConnection: close\r\n\r\n",
                                std::string(64 * 1024, 'x')),
         false},
        {"endless download", HostileServer::endless(kOpenEnded, std::string(64 * 1024, 'x')), true},
        {"gzip bomb download", HostileServer::endless(gzipHeaders(bomb.size()) + bomb, {}, 0), true},
    };
    Http::Config config;
    config.maxBodyBytes = 1 << 20;
    config.maxDownloadBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.answer);
        ASSERT_TRUE(server.listening());
        Http http(config);
        const fs::path dir = tmp_.path() / "downloads";
        const fs::path target = dir / "update.apk";
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(target, std::ios::binary) << "old package";

        Outcome out = run(http, [&](Http::Done done) {
            if (c.download) {
                http.downloadToFile(server.url(), target, {}, std::move(done));
            } else {
                http.get(server.url(), std::move(done));
            }
        });
        ASSERT_TRUE(out.response);
        const HttpResponse& r = *out.response;
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.ok());
        EXPECT_THAT(r.error, HasSubstr("limit")) << r.error;
        EXPECT_FALSE(r.timedOut);
        EXPECT_THAT(r.body, IsEmpty()) << "nothing of an oversized body is kept";
        EXPECT_EQ(readFile(target), "old package");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"update.apk"}) << "no partial file may be left behind";
        EXPECT_EQ(http.pending(), 0u);
    }
}

// The total time-out is a moment, not an idle timer: a server that keeps a byte coming now and
// then cannot stretch the request beyond it.
TEST_F(HttpHostileTest, TheTotalTimeOutHoldsWhileTheServerKeepsSending) {
    auto drip = [](int fd) {
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n")) return;
        for (int i = 0; i < 100000 && sendAll(fd, "x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    for (bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "in memory");
        HostileServer server(drip);
        ASSERT_TRUE(server.listening());
        Http::Config config;
        config.totalTimeout = std::chrono::milliseconds(300);
        Http http(config);
        const fs::path target = tmp_.path() / "slow.bin";
        Outcome out = run(http, [&](Http::Done done) {
            if (download) {
                http.downloadToFile(server.url(), target, {}, std::move(done));
            } else {
                http.get(server.url(), std::move(done));
            }
        });
        ASSERT_TRUE(out.response);
        EXPECT_EQ(out.response->status, 0);
        EXPECT_TRUE(out.response->timedOut) << out.response->error;
        EXPECT_THAT(out.response->body, IsEmpty());
        EXPECT_FALSE(fs::exists(target));
    }
}

// With no time to spare, each poll() takes one chunk per transfer and leaves the rest for the
// next frame, however much the socket (or a decoder) has ready.
TEST_F(HttpHostileTest, APollMovesAtMostAChunkOnceItsTimeIsUp) {
    // curl re-buffers what a paused decoder still holds on every resume, so the packed body is
    // kept small; a real poll's budget takes many chunks per resume.
    static const std::string packed = gzipOfZeros(std::size_t{2} << 20);
    const std::string plain(std::size_t{4} << 20, 'p');
    struct Case {
        const char* name;
        std::string wire;
        std::size_t bodySize;
    };
    const Case cases[] = {
        {"plain body", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(plain.size()) + "\r\n\r\n" + plain,
         plain.size()},
        {"gzip body", gzipHeaders(packed.size()) + packed, std::size_t{2} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server([&c](int fd) { sendAll(fd, c.wire); });
        ASSERT_TRUE(server.listening());
        Http::Config config;
        config.pollBudget = std::chrono::microseconds(0);
        config.maxBodyBytes = std::size_t{64} << 20;
        Http http(config);
        Outcome out = run(http, [&](Http::Done done) { http.get(server.url(), std::move(done)); });
        ASSERT_TRUE(out.response);
        EXPECT_TRUE(out.response->ok()) << out.response->error;
        EXPECT_EQ(out.response->body.size(), c.bodySize);
        EXPECT_GE(static_cast<std::size_t>(out.polls), c.bodySize / kChunk) << "a poll took more than one chunk";
    }
}

// The limits are settings: a player's settings file (or the environment) can raise them for a
// large update without a new build.
TEST_F(HttpHostileTest, LimitsComeFromTheSettings) {
    const fs::path settings = tmp_.path() / "settings.json";
    std::ofstream(settings) << R"({"http.max_body_bytes": 4096, "http.max_download_bytes": 1073741824})";
    EngineConfig config;
    config.dataDir = (tmp_.path() / "data").string();
    config.settingsPath = settings.string();
    Engine engine(config);
    EXPECT_EQ(engine.http().config().maxBodyBytes, 4096u);
    EXPECT_EQ(engine.http().config().maxDownloadBytes, std::uint64_t{1} << 30);
}

}  // namespace
}  // namespace engine
