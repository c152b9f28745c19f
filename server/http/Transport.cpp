#include "server/http/Transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

// One connection's byte stream for the library's parser: buffered reads, and every wait bounded
// by its time-out and by the deadline of the request in progress.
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
        if (!waitFor(fd_, POLLIN, boundedBy(readMs_))) return -1;
        if (size >= buf_.size()) return recvSome(ptr, size);
        ssize_t n = recvSome(buf_.data(), buf_.size());
        if (n <= 0) return n;
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return take(ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!waitFor(fd_, POLLOUT, boundedBy(writeMs_))) return -1;
        for (;;) {
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
    }
    socket_t socket() const override { return fd_; }

private:
    int boundedBy(int timeoutMs) const {
        if (deadline_ == Clock::time_point{}) return timeoutMs;
        return std::min(timeoutMs, msUntil(deadline_));
    }
    ssize_t take(char* ptr, size_t size) {
        std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buf_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t recvSome(char* ptr, size_t size) {
        for (;;) {
            ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    int fd_;
    int readMs_;
    int writeMs_;
    Clock::time_point deadline_{};
    std::array<char, 16 * 1024> buf_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

struct Transport::Conn {
    Conn(int fd_, const Limits& limits) : fd(fd_), stream(fd_, limits) {}
    int fd;
    SockStream stream;
    int served = 0;
    Clock::time_point idleDeadline{};
};

// A fixed set of worker threads over one queue of jobs.
class Transport::Pool {
public:
    explicit Pool(int workers) {
        for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { run(); });
    }
    ~Pool() { shutdown(); }

    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            waiting_.store(jobs_.size(), std::memory_order_relaxed);
        }
        cv_.notify_one();
    }
    std::size_t waiting() const { return waiting_.load(std::memory_order_relaxed); }

    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // stopping, and nothing left to finish
                job = std::move(jobs_.front());
                jobs_.pop_front();
                waiting_.store(jobs_.size(), std::memory_order_relaxed);
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<std::size_t> waiting_{0};
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Connections between requests: an epoll set; a readable one goes back to the pool, a silent
// one is closed when its idle time runs out.
class Transport::Parker {
public:
    explicit Parker(Transport& t) : t_(t) {
        ep_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = nullptr;
        ::epoll_ctl(ep_, EPOLL_CTL_ADD, wake_, &ev);
        thread_ = std::thread([this] { run(); });
    }
    ~Parker() {
        stop();
        ::close(wake_);
        ::close(ep_);
    }

    void park(Conn* c) {
        {
            std::lock_guard lock(mutex_);
            if (!stopped_) {
                parked_.insert(c);
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.ptr = c;
                if (::epoll_ctl(ep_, EPOLL_CTL_ADD, c->fd, &ev) == 0) return;
                parked_.erase(c);
            }
        }
        t_.closeConn(c);
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wakeUp();
        thread_.join();
        // The thread is gone: nobody else touches these lists any more.
        for (Conn* c : parked_) t_.closeConn(c);
        parked_.clear();
    }

private:
    void wakeUp() {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

    void run() {
        std::array<epoll_event, 256> events{};
        auto nextSweep = Clock::now();
        for (;;) {
            int n = ::epoll_wait(ep_, events.data(), static_cast<int>(events.size()), 100);
            std::vector<Conn*> ready, expired;
            {
                std::lock_guard lock(mutex_);
                if (stopped_) return;
                for (int i = 0; i < n; ++i) {
                    if (events[i].data.ptr == nullptr) {
                        std::uint64_t count;
                        [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
                        continue;
                    }
                    Conn* c = static_cast<Conn*>(events[i].data.ptr);
                    if (parked_.erase(c) == 0) continue;
                    ::epoll_ctl(ep_, EPOLL_CTL_DEL, c->fd, nullptr);
                    ready.push_back(c);
                }
                auto now = Clock::now();
                if (now >= nextSweep) {
                    for (auto it = parked_.begin(); it != parked_.end();) {
                        if ((*it)->idleDeadline <= now) {
                            ::epoll_ctl(ep_, EPOLL_CTL_DEL, (*it)->fd, nullptr);
                            expired.push_back(*it);
                            it = parked_.erase(it);
                        } else {
                            ++it;
                        }
                    }
                    nextSweep = now + std::chrono::milliseconds(100);
                }
            }
            for (Conn* c : ready) t_.pool_->submit([this, c] { t_.serve(c); });
            for (Conn* c : expired) t_.closeConn(c);
        }
    }

    Transport& t_;
    int ep_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::unordered_set<Conn*> parked_;
    bool stopped_ = false;
    std::thread thread_;
};

// What the library's accept loop sees as its task queue. It runs on the accept thread, in
// accept order, so admission under the connection limit is decided in that order too.
class QueueHandle final : public httplib::TaskQueue {
public:
    explicit QueueHandle(Transport& t) : t_(t) { t_.startWorkers(); }
    void enqueue(std::function<void()> fn) override {
        bool admit = t_.open_.fetch_add(1) < t_.limits_.maxConnections;
        if (!admit) t_.open_.fetch_sub(1);
        t_.pool_->submit([fn = std::move(fn), admit] {
            tlAdmitted = admit;
            fn();
        });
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
    stopping_ = false;
    pool_ = std::make_unique<Pool>(limits_.workers);
    parker_ = std::make_unique<Parker>(*this);
}

void Transport::stopWorkers() {
    if (!pool_) return;
    stopping_ = true;
    {
        // Wake every worker blocked on a connection: their reads end at once.
        std::lock_guard lock(connsMutex_);
        for (Conn* c : conns_) ::shutdown(c->fd, SHUT_RDWR);
    }
    parker_->stop();
    pool_->shutdown();
    parker_.reset();
    pool_.reset();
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
    serve(c);
    return true;
}

void Transport::serve(Conn* c) {
    static const std::function<void(httplib::Request&)> kNoSetup = [](httplib::Request&) {};
    for (;;) {
        if (stopping_) return closeConn(c);
        if (!c->stream.buffered()) {
            int grace = pool_->waiting() == 0 ? limits_.keepAliveGraceUs : 0;
            if (!readableWithin(c->fd, grace)) return park(c);
        }
        auto now = Clock::now();
        tlRequestStart = now;
        c->stream.startRequest(now + std::chrono::milliseconds(limits_.requestTimeoutMs));
        bool last = ++c->served >= limits_.keepAliveRequests;
        bool closed = false;
        tlStatus = 0;
        bool ok = process_request(c->stream, last, closed, kNoSetup);
        c->stream.startRequest(Clock::time_point{});
        // After an error answer the stream may be out of step (a refused body left unread, a
        // request line that never ended): the connection ends with it.
        if (!ok || closed || last || tlStatus >= 400) return closeConn(c);
    }
}

void Transport::park(Conn* c) {
    c->idleDeadline = Clock::now() + std::chrono::milliseconds(limits_.idleTimeoutMs);
    parker_->park(c);
}

void Transport::closeConn(Conn* c) {
    {
        std::lock_guard lock(connsMutex_);
        conns_.erase(c);
        ::close(c->fd);
    }
    delete c;
    open_.fetch_sub(1);
}

}  // namespace server::http
