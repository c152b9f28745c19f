/*
 * Formats each answered request as a JSON line, then hands it to the sink on the calling thread or
 * queues it for a writer thread. write() appends to pending_ under the mutex; run() swaps that
 * buffer out and writes it with the mutex released, so callers need not wait for the descriptor.
 * The destructor lets the writer empty the queue before joining it.
 */
#include "server/http/RequestLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace server::http {

namespace {

constexpr std::size_t kMaxPending = 8u << 20;
// The writer wakes on its own this often, or at once when this much waits: a wake-up per line
// would cost a system call per request.
constexpr auto kFlushEvery = std::chrono::milliseconds(20);
constexpr std::size_t kWakeAt = 64 * 1024;
constexpr std::size_t kMaxPath = 200;

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // Control bytes and every non-ASCII byte as \u00XX: the line stays valid JSON
            // whatever bytes a client put in its path.
            if (ch < 0x20 || ch >= 0x7f) {
                out += "\\u00";
                out += kHex[ch >> 4];
                out += kHex[ch & 15];
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
}

// One write() may take only part of the data, so the loop goes on with the rest. An interrupted
// call is retried; another error gives up the remainder.
void writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

RequestLog::RequestLog(Sink sink) : sink_(std::move(sink)) {}

RequestLog::RequestLog(int fd) : fd_(fd) { thread_ = std::thread([this] { run(); }); }

RequestLog::~RequestLog() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
}

std::string RequestLog::format(const RequestLine& l, std::int64_t unixMillis) {
    std::string out;
    out.reserve(160);
    out += "{\"ts\":";
    out += std::to_string(unixMillis);
    out += ",\"method\":\"";
    appendEscaped(out, l.method.substr(0, 16));
    out += "\",\"path\":\"";
    // Cut before escaping, so an escape sequence is never split; 200 bytes can grow to 1200.
    appendEscaped(out, l.path.substr(0, kMaxPath));
    out += "\",\"status\":";
    out += std::to_string(l.status);
    out += ",\"user\":";
    out += std::to_string(l.userId);
    out += ",\"us\":";
    out += std::to_string(l.micros);
    out += "}";
    return out;
}

void RequestLog::write(const RequestLine& line) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::string text = format(line, ms);
    if (sink_) {
        sink_(text);
        return;
    }
    text += '\n';
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() + text.size() > kMaxPending) {
            ++dropped_;
            return;
        }
        pending_ += text;
        // True only for the line that crosses the mark: 65500 bytes plus a 100-byte line wakes the
        // writer, the next line does not.
        wake = pending_.size() >= kWakeAt && pending_.size() - text.size() < kWakeAt;
    }
    if (wake) cv_.notify_one();
}

void RequestLog::flush() {
    if (sink_) return;
    std::unique_lock lock(mutex_);
    flushWanted_ = true;
    cv_.notify_one();
    // writing_ is needed because the swap empties pending_ before the bytes are out.
    flushed_.wait(lock, [&] { return pending_.empty() && !writing_; });
}

std::uint64_t RequestLog::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void RequestLog::run() {
    std::string batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait_for(lock, kFlushEvery, [&] { return stop_ || flushWanted_ || pending_.size() >= kWakeAt; });
        flushWanted_ = false;
        // stop_ counts only once the queue is empty, so lines queued before the destructor still
        // go out.
        if (pending_.empty()) {
            flushed_.notify_all();
            if (stop_) return;
            continue;
        }
        batch.swap(pending_);
        writing_ = true;
        lock.unlock();
        writeAll(fd_, batch);
        batch.clear();
        lock.lock();
        writing_ = false;
        flushed_.notify_all();
    }
}

}  // namespace server::http
