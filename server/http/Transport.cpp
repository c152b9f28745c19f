#include "server/http/Transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace server::http {

using Clock = std::chrono::steady_clock;

namespace {

thread_local Clock::time_point tlRequestStart;
// Set by the accept thread's job wrapper: whether this new connection fits under the limit.
thread_local bool tlAdmitted = true;
// The status of the answer just written on this thread.
thread_local int tlStatus = 0;

int msUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on fd; true when they came before the time-out.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool readableWithin(int fd, int microseconds) {
    pollfd p{fd, POLLIN, 0};
    timespec ts{0, static_cast<long>(microseconds) * 1000};
    for (;;) {
        int n = ::ppoll(&p, 1, &ts, nullptr);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

void ipAndPort(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// One connection's byte stream for the library's parser: buffered reads and writes, and every
// wait bounded by its time-out and by the deadline of the request in progress. Writes collect
// until the answer is complete (or a read must wait), so head and body leave in one segment.
class SockStream final : public httplib::Stream {
public:
    SockStream(int fd, const Limits& limits) : fd_(fd), readMs_(limits.readTimeoutMs), writeMs_(limits.writeTimeoutMs) {}

    void startRequest(Clock::time_point deadline) { deadline_ = deadline; }
    bool buffered() const { return begin_ < end_; }

    bool is_readable() const override { return buffered() || waitFor(fd_, POLLIN, boundedBy(readMs_)); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, boundedBy(writeMs_)); }

    ssize_t read(char* ptr, size_t size) override {
        if (size == 0) return 0;
        if (buffered()) return take(ptr, size);
        // The peer may be waiting for what we wrote (a "100 Continue") before it sends more.
        if (!flush()) return -1;
        char* into = size >= in_.size() ? ptr : in_.data();
        std::size_t room = size >= in_.size() ? size : in_.size();
        // Most reads find their bytes there already: try first, wait only when there are none.
        ssize_t n = recvSome(into, room, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd_, POLLIN, boundedBy(readMs_))) return -1;
            n = recvSome(into, room, 0);
        }
        if (n <= 0 || into == ptr) return n;
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return take(ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (out_.size() + size > kMaxPending) {
            if (!flush()) return -1;
            if (size > kMaxPending) return sendAll(ptr, size) ? static_cast<ssize_t>(size) : -1;
        }
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    // Sends what the answer left in the buffer; false when the peer did not take it in time.
    bool flush() {
        if (out_.empty()) return true;
        bool ok = sendAll(out_.data(), out_.size());
        out_.clear();
        return ok;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        if (remotePort_ < 0) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, remoteIp_, remotePort_);
        }
        ip = remoteIp_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        if (localPort_ < 0) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, localIp_, localPort_);
        }
        ip = localIp_;
        port = localPort_;
    }
    socket_t socket() const override { return fd_; }

private:
    static constexpr std::size_t kMaxPending = 64 * 1024;

    int boundedBy(int timeoutMs) const {
        if (deadline_ == Clock::time_point{}) return timeoutMs;
        return std::min(timeoutMs, msUntil(deadline_));
    }
    ssize_t take(char* ptr, size_t size) {
        std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, in_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t recvSome(char* ptr, size_t size, int flags) {
        for (;;) {
            ssize_t n = ::recv(fd_, ptr, size, flags);
            if (n >= 0 || errno != EINTR) return n;
        }
    }
    bool sendAll(const char* ptr, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                ptr += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd_, POLLOUT, boundedBy(writeMs_)))
                continue;
            return false;
        }
        return true;
    }

    int fd_;
    int readMs_;
    int writeMs_;
    Clock::time_point deadline_{};
    std::array<char, 16 * 1024> in_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string out_;
    // The library asks for both addresses on every request; they do not change.
    mutable std::string remoteIp_, localIp_;
    mutable int remotePort_ = -1, localPort_ = -1;
};

}  // namespace

struct Transport::Conn {
    Conn(int fd_, const Limits& limits) : fd(fd_), stream(fd_, limits) {}
    int fd;
    SockStream stream;
    int served = 0;
    bool registered = false;  // in the epoll set (disarmed while a worker has it)
    std::atomic<bool> parked{false};
    std::atomic<std::int64_t> idleDeadlineMs{0};  // steady clock, for the sweep
};

namespace {
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
}  // namespace

// What the library's accept loop sees as its task queue. It runs each new connection's job on
// the accept thread itself: admission under the limit, in accept order, and registration in
// the epoll set take no time and never wait for the client.
class QueueHandle final : public httplib::TaskQueue {
public:
    explicit QueueHandle(Transport& t) : t_(t) { t_.startWorkers(); }
    void enqueue(std::function<void()> fn) override {
        tlAdmitted = t_.open_.fetch_add(1) < t_.limits_.maxConnections;
        if (!tlAdmitted) t_.open_.fetch_sub(1);
        fn();
    }
    void shutdown() override { t_.stopWorkers(); }

private:
    Transport& t_;
};

Transport::Transport(const Limits& limits) : limits_(limits) {
    set_tcp_nodelay(true);
    set_payload_max_length(limits.maxBodyBytes);
    set_read_timeout(std::chrono::milliseconds(limits.readTimeoutMs));
    set_write_timeout(std::chrono::milliseconds(limits.writeTimeoutMs));
    set_keep_alive_timeout(std::max(1, limits.idleTimeoutMs / 1000));
    set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, limits.keepAliveRequests)));
    new_task_queue = [this] { return new QueueHandle(*this); };
    // Error answers end their connection (see serve); the client must be told so, or it would
    // send its next request into a closing socket.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close");
        return HandlerResponse::Unhandled;
    }));
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        tlStatus = res.status;
        if (answered_) answered_(req, res);
    });
}

Transport::~Transport() { stopWorkers(); }

void Transport::widenBacklog() {
    socket_t s = svr_sock_.load();
    if (s != INVALID_SOCKET) ::listen(s, SOMAXCONN);
}

Clock::time_point Transport::requestStart() { return tlRequestStart; }

void Transport::startWorkers() {
    stopWorkers();
    stopping_ = false;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;  // level-triggered: once written it wakes every worker in turn
    ev.data.ptr = nullptr;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    nextSweep_ = Clock::now();
    for (int i = 0; i < std::max(1, limits_.workers); ++i)
        workers_.emplace_back([this] {
            ::pthread_setname_np(::pthread_self(), "http-worker");
            work();
        });
}

void Transport::stopWorkers() {
    if (workers_.empty()) return;
    stopping_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    {
        // Wake every worker blocked on a connection: their reads end at once.
        std::lock_guard lock(connsMutex_);
        for (Conn* c : conns_) ::shutdown(c->fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    workers_.clear();
    // Only parked connections are left, and no thread but this one.
    std::vector<Conn*> left;
    {
        std::lock_guard lock(connsMutex_);
        left.assign(conns_.begin(), conns_.end());
    }
    for (Conn* c : left) closeConn(c);
    ::close(wake_);
    ::close(epoll_);
    wake_ = epoll_ = -1;
}

void Transport::work() {
    for (;;) {
        epoll_event ev{};
        ++idleWorkers_;
        int n = ::epoll_wait(epoll_, &ev, 1, 100);
        --idleWorkers_;
        if (stopping_) return;
        if (n == 1 && ev.data.ptr) {
            Conn* c = static_cast<Conn*>(ev.data.ptr);
            c->parked.store(false, std::memory_order_relaxed);
            serve(c, /*readable=*/true);
        }
        sweep();
    }
}

void Transport::sweep() {
    std::unique_lock turn(sweepMutex_, std::try_to_lock);
    if (!turn || Clock::now() < nextSweep_) return;
    nextSweep_ = Clock::now() + std::chrono::milliseconds(100);
    const std::int64_t now = steadyMs();
    // A connection silent past its idle time is shut down, not closed: the worker that wakes
    // for its end of file closes it, so nobody frees a connection another thread holds.
    std::lock_guard lock(connsMutex_);
    for (Conn* c : conns_)
        if (c->parked.load(std::memory_order_relaxed) && c->idleDeadlineMs.load(std::memory_order_relaxed) <= now)
            ::shutdown(c->fd, SHUT_RDWR);
}

bool Transport::process_and_close_socket(socket_t sock) {
    if (!tlAdmitted) {
        ++refused_;
        static constexpr char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] ssize_t n = ::send(sock, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(sock, SHUT_WR);
        ::close(sock);
        return true;
    }
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto* c = new Conn(sock, limits_);
    {
        std::lock_guard lock(connsMutex_);
        conns_.insert(c);
    }
    // Parked at once: a worker takes it when its first request arrives.
    park(c);
    return true;
}

void Transport::serve(Conn* c, bool readable) {
    static const std::function<void(httplib::Request&)> kNoSetup = [](httplib::Request&) {};
    for (;; readable = false) {
        if (stopping_) return closeConn(c);
        if (!readable && !c->stream.buffered()) {
            int grace = idleWorkers_.load(std::memory_order_relaxed) > 0 ? limits_.keepAliveGraceUs : 0;
            if (!readableWithin(c->fd, grace)) return park(c);
        }
        auto now = Clock::now();
        tlRequestStart = now;
        c->stream.startRequest(now + std::chrono::milliseconds(limits_.requestTimeoutMs));
        bool last = ++c->served >= limits_.keepAliveRequests;
        bool closed = false;
        tlStatus = 0;
        bool ok = process_request(c->stream, last, closed, kNoSetup);
        ok = c->stream.flush() && ok;
        c->stream.startRequest(Clock::time_point{});
        // After an error answer the stream may be out of step (a refused body left unread, a
        // request line that never ended): the connection ends with it.
        if (!ok || closed || last || tlStatus >= 400) return closeConn(c);
    }
}

void Transport::park(Conn* c) {
    c->idleDeadlineMs.store(steadyMs() + limits_.idleTimeoutMs, std::memory_order_relaxed);
    c->parked.store(true, std::memory_order_relaxed);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    int op = c->registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    c->registered = true;  // before the call: once armed, another worker may own it at once
    if (::epoll_ctl(epoll_, op, c->fd, &ev) != 0) {
        c->parked.store(false, std::memory_order_relaxed);
        closeConn(c);
    }
}

void Transport::closeConn(Conn* c) {
    {
        std::lock_guard lock(connsMutex_);
        conns_.erase(c);
        ::close(c->fd);  // leaves the epoll set with it
    }
    delete c;
    open_.fetch_sub(1);
}

}  // namespace server::http
