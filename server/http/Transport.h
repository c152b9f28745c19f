#pragma once
// The connection layer under the routes: cpp-httplib's request parser and router, with our own
// connection handling around it.
//
// cpp-httplib gives each connection a worker thread for as long as the connection lives, so a
// few idle keep-alive clients can hold every worker. Here a worker holds a connection only while
// a request is being read, answered and written. Between requests the connection waits in one
// epoll set that the idle workers themselves wait on ("parked"): it costs no thread, and the
// worker that wakes for its next request serves it without a hand-over. Bounds, all from the
// settings:
//   - a fixed set of workers;
//   - at most maxConnections open connections; the next ones get a 503 and are closed, in the
//     order they were accepted;
//   - each read and write waits at most its time-out, and a whole request (first byte to last
//     byte of the answer) at most requestTimeoutMs, so a client that trickles bytes is cut off;
//   - a parked connection is closed after idleTimeoutMs of silence;
//   - bodies above maxBodyBytes are refused (413) before they are read;
//   - after an error answer (4xx, 5xx) the connection is closed, and the answer says so.

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <httplib.h>

namespace server::http {

// A group commit takes at most one write per worker, so writes need more workers than the
// cores alone suggest; bounded, as each worker also holds a database connection.
inline int defaultWorkers() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(4 * cores, 8, 32);
}

struct Limits {
    int workers = defaultWorkers();
    std::size_t maxConnections = 512;
    std::size_t maxBodyBytes = 4u << 20;
    int readTimeoutMs = 5000;
    int writeTimeoutMs = 5000;
    int requestTimeoutMs = 15000;
    int idleTimeoutMs = 30000;
    int keepAliveRequests = 10000;  // answers per connection before it is closed
    // How long a worker waits for a connection's next request before parking it, while another
    // worker is idle. Keeps a busy keep-alive client on its thread.
    int keepAliveGraceUs = 2000;
};

class Transport : public httplib::Server {
public:
    explicit Transport(const Limits& limits);
    ~Transport() override;

    std::size_t openConnections() const { return open_.load(); }
    std::uint64_t refusedConnections() const { return refused_.load(); }
    // After bind: the library listens with a backlog of 5, too short for a burst of connects.
    void widenBacklog();

    // When the request now being handled on this thread started (for the request log).
    static std::chrono::steady_clock::time_point requestStart();

    // Called after each answer is written (the library's logger slot is taken by this class).
    using Answered = std::function<void(const httplib::Request&, const httplib::Response&)>;
    void onAnswered(Answered fn) { answered_ = std::move(fn); }

    struct Conn;

private:
    bool process_and_close_socket(socket_t sock) override;

    void work();
    void serve(Conn* c, bool readable);
    void park(Conn* c);
    void closeConn(Conn* c);
    void sweep();
    void startWorkers();
    void stopWorkers();

    friend class QueueHandle;

    Limits limits_;
    Answered answered_;
    std::atomic<std::size_t> open_{0};
    std::atomic<std::uint64_t> refused_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> idleWorkers_{0};
    int epoll_ = -1;
    int wake_ = -1;  // readable once stopping: wakes every worker
    std::vector<std::thread> workers_;
    std::mutex sweepMutex_;
    std::chrono::steady_clock::time_point nextSweep_{};
    std::mutex connsMutex_;
    std::unordered_set<Conn*> conns_;  // every open connection, for the idle sweep and shut-down
};

}  // namespace server::http
