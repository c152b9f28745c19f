/*
 * Exercises the HTTP client against a real server on the loopback address: methods, redirects,
 * failures, time-outs, progress, cancelling and downloads to a file. Tests queue requests and then
 * alternate waitForActivity() and poll(), mostly through pumpUntil(), because callbacks are
 * delivered from poll() alone. Handlers that must stall share one gate in the server. A test opens
 * it from a progress callback when it wants the rest of a body; otherwise it stays shut until the
 * server is destroyed. Order therefore comes from events, not from sleeps.
 */
#include "engine/net/Http.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// The packaged library is built with these; the header must see them too, or the layout of
// httplib::Request (which it hands to our handlers) differs from the library's.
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
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/Loopback.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The "/stream" handler and the tests share this size: 262144 bytes, of which the first 131072 are
// sent before the gate.
constexpr std::size_t kStreamSize = 256 * 1024;

// The cast keeps the low eight bits, so the bytes run 7, 38, 69 and so on, and index 8 gives 255
// while index 9 wraps to 30. Neighbouring bytes differ, so a body of the right length with a few
// bytes shifted still compares unequal.
std::string streamBytes() {
    std::string bytes(kStreamSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    return bytes;
}

// A real server on 127.0.0.1 with a port of its own, serving on its own thread. Handlers that
// must stall ("/hang", the second half of "/stream") wait on a gate the test opens.
class LoopbackServer {
public:
    // Handlers are registered before the port is bound and the thread starts, so even the first
    // request finds them in place.
    LoopbackServer() {
        server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
        server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
        // The captured digits serve as both status and body: "/status/404" answers 404 with the
        // text "status 404".
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            waitForGate();
            res.set_content("too late", "text/plain");
        });
        // The library calls the provider again with a growing offset until the declared length is
        // written. The first call, at offset 0, sends 131072 bytes; the second, at offset 131072,
        // blocks on the gate and then sends the remaining 131072.
        server_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kStreamSize, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // A local static is initialised once even when several
                                         // server workers get here together, so they can share the
                                         // bytes without a lock.
                                         static const std::string bytes = streamBytes();
                                         const std::size_t half = kStreamSize / 2;
                                         if (offset == 0) return sink.write(bytes.data(), half);
                                         waitForGate();
                                         return sink.write(bytes.data() + offset, kStreamSize - offset);
                                     });
        });
        // The limit of 16 MiB leaves room for the 2 MiB body that the concurrent test posts.
        server_.set_payload_max_length(16 << 20);
        // A failed bind yields -1, which listening() reports as false and SetUp() turns into a
        // failed test.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from here on, so requests queue up even before accept() runs.
        thread_ = std::thread([this] {
            // Blocks this thread until stop() is called. The flag set afterwards also covers a
            // loop that ends by itself, so the destructor does not spin for ever waiting for a
            // server that no longer runs.
            server_.listen_after_bind();
            listenReturned_ = true;
        });
    }

    // The gate has to open first: a worker still waiting in "/hang" or "/stream" would keep the
    // accept loop's thread from finishing, and join() would hang.
    ~LoopbackServer() {
        openGate();
        // stop() is a no-op until the accept loop has started; a short test can get here first.
        while (!server_.is_running() && !listenReturned_) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool listening() const { return port_ > 0; }

    // The gate is a one-way latch: nothing sets open_ back to false, so after the first call later
    // requests to "/stream" run through without stalling. Tests that need a stall must make it
    // happen before this.
    void openGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }

private:
    // Sends back what arrived: two request headers under new names, since the response has a
    // Content-Type of its own, then the method and body split by a line break, as in "PUT\n" plus
    // the body. A header missing from the request comes back as an empty value.
    static void echo(const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Echo", req.get_header_value("X-Test"));
        res.set_header("X-Echo-Type", req.get_header_value("Content-Type"));
        res.set_content(req.method + "\n" + req.body, "text/plain");
    }

    // The predicate covers spurious wake-ups and a gate that was opened before the wait began.
    void waitForGate() {
        std::unique_lock lock(mutex_);
        gate_.wait(lock, [this] { return open_; });
    }

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    // Written by the server thread and read by the destructor's loop on another thread, hence
    // atomic.
    std::atomic<bool> listenReturned_{false};
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
};

// A listener whose accept queue is full and never drained: the kernel drops further SYNs, so a
// new connection attempt stalls in the handshake like one to an unreachable host.
class StalledListener {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname() writes it back into
    // addr, which the fillers then connect to. A backlog of 0 still admits a connection on Linux,
    // so four attempts are made to use up the queue.
    StalledListener() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        for (int& fd : fillers_) {
            // Non-blocking, because a filler that finds the queue full would otherwise stall this
            // constructor in connect().
            fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
    }
    // The fillers stay open for the listener's whole life, since they are what keeps the queue
    // full.
    ~StalledListener() {
        for (int fd : fillers_) close(fd);
        close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int listener_ = -1;
    int port_ = 0;
    int fillers_[4] = {-1, -1, -1, -1};
};

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected content instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The server is declared first so it outlives the client: closing the client's kept-alive
// connections first lets the server's workers end at once.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.listening()); }

    // Drives the client the way a frame loop would, until cond holds. The limit only keeps a
    // broken build from hanging; nothing here measures time.
    bool pumpUntil(Http& http, const std::function<bool()>& cond) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            http.waitForActivity(100);
            http.poll();
        }
        return true;
    }

    // Sends one request and returns its response once poll() has delivered it.
    std::optional<HttpResponse> fetch(Http& http, HttpRequest request) {
        std::optional<HttpResponse> out;
        http.send(std::move(request), [&](HttpResponse r) { out = std::move(r); });
        if (!pumpUntil(http, [&] { return out.has_value(); })) ADD_FAILURE() << "no response";
        return out;
    }

    LoopbackServer server_;
    testsupport::LogCapture logs_;
    testsupport::TempDir tmp_;
    Http http_;
};

// All four requests are queued before the first poll, so they are in flight together. Each
// callback writes to the slot of its own index, which makes the order of completion irrelevant.
TEST_F(HttpTest, MethodsSendBodyAndHeadersConcurrently) {
    struct Case {
        HttpMethod method;
        std::string body;
        HttpHeaders headers;
        std::string expected;
        std::string type;  // as the server saw it
    };
    // The explicit length is needed because the text starts with a zero byte; built from the
    // pointer alone, the string would be empty.
    const std::string binary("\0\x01\xff tail", 8);
    const std::string big(2 << 20, 'b');
    // A caller's content type must win even when its name is in lower case. A body without one is
    // sent as application/octet-stream, and the GET without a body sends no type.
    const Case cases[] = {
        {HttpMethod::Get, "", {{"X-Test", "get"}}, "GET\n", ""},
        {HttpMethod::Post, R"({"coins":5})", {{"X-Test", "post"}, {"content-type", "application/json"}},
         "POST\n{\"coins\":5}", "application/json"},
        {HttpMethod::Put, binary, {{"X-Test", "put"}}, "PUT\n" + binary, "application/octet-stream"},
        {HttpMethod::Post, big, {{"X-Test", "big"}}, "POST\n" + big, "application/octet-stream"},
    };
    std::vector<std::optional<HttpResponse>> results(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        http_.send(HttpRequest{cases[i].method, server_.url("/echo"), cases[i].headers, cases[i].body, {}},
                   [&results, i](HttpResponse r) { results[i] = std::move(r); });
    }
    EXPECT_EQ(http_.pending(), std::size(cases));
    ASSERT_TRUE(pumpUntil(http_, [&] {
        for (const auto& r : results)
            if (!r) return false;
        return true;
    }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.headers[0].second);
        const HttpResponse& r = *results[i];
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.ok());
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and the first 40 bytes,
        // not 2 MiB of text.
        EXPECT_TRUE(r.body == c.expected) << r.body.size() << " bytes: " << r.body.substr(0, 40);
        // The names are asked for in a different case from the one the server used, so the lookup
        // has to ignore case.
        EXPECT_EQ(r.header("x-echo").value_or("<none>"), c.headers[0].second);
        EXPECT_EQ(r.header("X-ECHO-TYPE").value_or("<none>"), c.type);
        EXPECT_THAT(r.header("Content-Type").value_or(""), HasSubstr("text/plain"));
    }
    EXPECT_EQ(http_.pending(), 0u);
}

TEST_F(HttpTest, StatusComesFromTheLastResponse) {
    struct Case {
        const char* path;
        int status;
        bool ok;
    };
    // "/nowhere" has no handler, so the library answers 404 itself. "/moved" redirects to "/echo",
    // and the 200 from there is the status that must be reported.
    for (Case c : {Case{"/status/404", 404, false}, Case{"/status/503", 503, false}, Case{"/nowhere", 404, false},
                   Case{"/moved", 200, true}}) {
        SCOPED_TRACE(c.path);
        auto r = fetch(http_, HttpRequest{HttpMethod::Get, server_.url(c.path), {}, {}, {}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->ok(), c.ok);
        EXPECT_THAT(r->error, IsEmpty()) << "an HTTP error status is an answer, not a network failure";
        EXPECT_FALSE(r->header("Location")) << "headers of a redirect must not leak into the final one";
    }
}

TEST_F(HttpTest, FailuresAreStatusZeroWithAReason) {
    Http::Config quick;
    quick.totalTimeout = std::chrono::milliseconds(200);
    Http http(quick);
    struct Case {
        const char* name;
        std::string url;
        bool timedOut;
        HttpHeaders headers;
    };
    // The gate stays shut throughout, so "/hang" and "/stream" can end only by the 200 ms
    // time-out. For "/stream" a 200 status and half the body have already arrived, yet the result
    // must still be status 0. The other rows must fail for their own reason, with timedOut false.
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()) + "/", false, {}},
        {"server never answers", server_.url("/hang"), true, {}},
        {"body stops halfway", server_.url("/stream"), true, {}},
        {"scheme not allowed", "file:///etc/hostname", false, {}},
        {"malformed url", "http://[::1", false, {}},
        {"line break in a header", server_.url("/echo"), false, {{"X-Test", "a\r\nX-Injected: 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fetch(http, HttpRequest{HttpMethod::Get, c.url, c.headers, {}, {}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0);
        EXPECT_FALSE(r->ok());
        EXPECT_THAT(r->error, Not(IsEmpty()));
        EXPECT_EQ(r->timedOut, c.timedOut) << r->error;
    }
}

// The handshake never completes, so the 200 ms connect limit is what has to end it, and it must
// set timedOut just as the total limit does.
TEST_F(HttpTest, ConnectTimeOutEndsAStalledHandshake) {
    StalledListener stalled;
    Http::Config config;
    config.connectTimeout = std::chrono::milliseconds(200);
    Http http(config);  // total time-out stays at its long default
    auto r = fetch(http, HttpRequest{HttpMethod::Get, stalled.url(), {}, {}, {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
    EXPECT_TRUE(r->timedOut) << r->error;
}

TEST_F(HttpTest, PerRequestTimeOutOverridesTheConfig) {
    // The last field limits this request to 150 ms while the client keeps its default
    // configuration; with the gate shut, nothing else ends it early.
    auto r = fetch(http_, HttpRequest{HttpMethod::Get, server_.url("/hang"), {}, {}, std::chrono::milliseconds(150)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
    EXPECT_TRUE(r->timedOut);
}

// Three requests finish in different ways: an answer, a refused connection and a local failure.
// Each callback notes its thread and whether poll() was running, so a call from a worker thread or
// from get() itself would show up.
TEST_F(HttpTest, CallbacksRunOnlyInsidePollOnTheCallingThread) {
    const auto self = std::this_thread::get_id();
    bool inPoll = false;
    int outsidePoll = 0;
    std::vector<std::thread::id> threads;
    auto note = [&] {
        threads.push_back(std::this_thread::get_id());
        if (!inPoll) ++outsidePoll;
    };
    int done = 0;
    auto finished = [&](HttpResponse) {
        note();
        ++done;
    };
    http_.get(server_.url("/echo"), finished, {}, [&](std::uint64_t, std::uint64_t) { note(); });
    http_.get("http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()) + "/", finished);
    // Fails locally before any network traffic, and must still wait for poll().
    std::ofstream(tmp_.path() / "blocker") << "a file, not a directory";
    // "blocker" is a regular file, so no directory can be made there for the download.
    http_.downloadToFile(server_.url("/echo"), tmp_.path() / "blocker" / "x.png", {}, finished);
    // Gives the transfers up to 100 ms in which to finish; waiting alone must still deliver
    // nothing.
    for (int i = 0; i < 5; ++i) http_.waitForActivity(20);
    EXPECT_EQ(done, 0) << "nothing completes between polls";

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Written out instead of using pumpUntil() because inPoll must be true for exactly the length
    // of the poll() call.
    while (done < 3 && std::chrono::steady_clock::now() < limit) {
        http_.waitForActivity(100);
        inPoll = true;
        http_.poll();
        inPoll = false;
    }
    EXPECT_EQ(done, 3);
    EXPECT_EQ(outsidePoll, 0);
    for (auto id : threads) EXPECT_EQ(id, self);
}

// Client and server depend on each other here: the second half is sent only after a progress
// report shows part of the first. If progress came only at the end, the transfer would stall and
// pumpUntil() would give up.
TEST_F(HttpTest, ProgressArrivesDuringTheTransferAndEndsAtTheTotal) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    std::optional<HttpResponse> result;
    bool sawPartial = false;
    http_.get(
        server_.url("/stream"), [&](HttpResponse r) { result = std::move(r); }, {},
        [&](std::uint64_t received, std::uint64_t total) {
            EXPECT_FALSE(result) << "progress after completion";
            reports.emplace_back(received, total);
            // The server holds the second half back until progress has shown the first.
            if (received > 0 && received < kStreamSize && !sawPartial) {
                sawPartial = true;
                server_.openGate();
            }
        });
    ASSERT_TRUE(pumpUntil(http_, [&] { return result.has_value(); }));
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(result->body == streamBytes()) << result->body.size() << " bytes";
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{kStreamSize}, std::uint64_t{kStreamSize}));
    // Repeated values are allowed, but the received count must never go down.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
}

TEST_F(HttpTest, CancelledRequestsNeverCallBack) {
    int hangDone = 0, streamDone = 0, streamProgress = 0;
    std::optional<HttpResponse> echo;
    Http::RequestId hang = http_.get(server_.url("/hang"), [&](HttpResponse) { ++hangDone; });
    // Declared ahead of the call because the progress callback captures it by reference. Callbacks
    // wait for poll(), so the id is assigned before the callback reads it.
    Http::RequestId stream = 0;
    stream = http_.get(
        server_.url("/stream"), [&](HttpResponse) { ++streamDone; }, {},
        [&](std::uint64_t, std::uint64_t) {
            ++streamProgress;
            EXPECT_TRUE(http_.cancel(stream)) << "a request may cancel itself from its own progress";
        });
    // Cancelling another request from a completion callback.
    http_.get(server_.url("/echo"), [&](HttpResponse r) {
        echo = std::move(r);
        EXPECT_TRUE(http_.cancel(hang));
    });

    // The gate is still shut, so pending() can reach 0 only if both stalled requests were really
    // cancelled. Exactly one progress report is expected, as the first one cancels its own
    // request.
    ASSERT_TRUE(pumpUntil(http_, [&] { return http_.pending() == 0; }));
    EXPECT_TRUE(echo && echo->ok());
    EXPECT_EQ(streamProgress, 1);
    EXPECT_EQ(hangDone + streamDone, 0);
    EXPECT_FALSE(http_.cancel(hang)) << "already gone";
    EXPECT_FALSE(http_.cancel(12345));
}

TEST_F(HttpTest, DownloadReplacesTheFileOnlyOnSuccess) {
    const fs::path dir = tmp_.path() / "cache" / "images";
    const fs::path target = dir / "shop.png";
    struct Case {
        const char* name;
        std::string path;
        bool cancelHalfway;
        int status;
        bool replaced;
    };
    // The order matters: the cancelled row has to run before the success row, because its progress
    // callback opens the gate for good. The status in the cancelled row is not checked, since no
    // response arrives.
    const Case cases[] = {
        {"error status", "/status/404", false, 404, false},
        {"cancelled", "/stream", true, 0, false},
        {"success", "/stream", false, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir);
        // Each round puts the old content back, so a replacement in one row cannot hide a failure
        // in the next.
        std::ofstream(target, std::ios::binary) << "old picture";

        std::optional<HttpResponse> result;
        Http::RequestId id = 0;
        bool cancelled = false;
        id = http_.downloadToFile(
            server_.url(c.path),
            target,
            [&](std::uint64_t received, std::uint64_t) {
                if (c.cancelHalfway && received > 0 && !cancelled) cancelled = http_.cancel(id);
                // Held shut until here, so a cancel really lands halfway through the body.
                if (received > 0 && c.path == "/stream") server_.openGate();
            },
            [&](HttpResponse r) { result = std::move(r); });
        // Waits for pending() instead of a result, because a cancelled request never delivers one.
        ASSERT_TRUE(pumpUntil(http_, [&] { return http_.pending() == 0; }));

        if (c.cancelHalfway) {
            EXPECT_TRUE(cancelled);
            EXPECT_FALSE(result);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, c.status);
            EXPECT_EQ(result->ok(), c.replaced);
            EXPECT_THAT(result->body, IsEmpty());
        }
        std::string now = readFile(target);
        EXPECT_TRUE(now == (c.replaced ? streamBytes() : "old picture")) << now.size() << " bytes";
        std::vector<std::string> left;
        // Listing the whole directory finds a leftover partial file whatever its name.
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"shop.png"}) << "no partial file may be left behind";
    }
}

TEST_F(HttpTest, DestroyingTheClientDropsUnfinishedRequests) {
    // The counter outlives the client, so a callback made from the client's destructor would still
    // be counted.
    int calls = 0;
    {
        Http http;
        http.get(server_.url("/hang"), [&](HttpResponse) { ++calls; });
        http.downloadToFile(server_.url("/hang"), tmp_.path() / "x.bin", {}, [&](HttpResponse) { ++calls; });
        // One poll lets both requests get under way before the client is destroyed; the shut gate
        // keeps them from completing.
        http.poll();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fs::exists(tmp_.path() / "x.bin"));
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "the partial download is removed";
}

}  // namespace
}  // namespace engine
