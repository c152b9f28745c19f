#pragma once
// One JSON line per answered request: time, method, path (no query), status, user id (0 when
// the request named none or was refused before that) and the microseconds from the request's
// first byte to its answer. Bodies, queries, headers, keys, IVs and tokens never reach it.
//
// Lines go to a file descriptor through a buffer a background thread empties, so a slow disk
// or terminal does not slow the workers; past a bound the newest lines are dropped and counted.
// Tests give a sink instead, called at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server::http {

struct RequestLine {
    std::string_view method;
    std::string_view path;
    int status = 0;
    std::int64_t userId = 0;
    std::int64_t micros = 0;
};

class RequestLog {
public:
    using Sink = std::function<void(std::string_view line)>;

    explicit RequestLog(Sink sink);  // synchronous
    explicit RequestLog(int fd);     // buffered; fd stays the caller's
    ~RequestLog();

    void write(const RequestLine& line);
    void flush();
    std::uint64_t dropped() const;

    static std::string format(const RequestLine& line, std::int64_t unixMillis);

private:
    void run();

    Sink sink_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable flushed_;
    std::string pending_;
    bool writing_ = false;
    bool flushWanted_ = false;
    bool stop_ = false;
    std::uint64_t dropped_ = 0;
    std::thread thread_;
};

}  // namespace server::http
