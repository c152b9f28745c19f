/*
 * Formats a log record and passes it to stderr, while echo is on, and to the sink, if one is set.
 * Sink, echo flag and their mutex are function-local statics, built on first use, so logging works
 * even during static initialisation. One lock covers both outputs, keeping lines from different
 * threads in the same order.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& sinkRef() {
    static Log::Sink sink;
    return sink;
}
bool& echoRef() {
    static bool echo = true;
    return echo;
}
const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
    }
    return "?";
}
}  // namespace

std::string Log::format(std::string_view tag, std::string_view text) {
    std::string line;
    line.reserve(tag.size() + 4 + text.size());
    line.append(tag).append(">>>>").append(text);
    return line;
}

void Log::write(LogLevel level, std::string_view tag, std::string_view text) {
    LogRecord record{level, format(tag, text)};
    std::lock_guard lock(logMutex());
    if (echoRef()) std::fprintf(stderr, "[%s] %s\n", levelName(level), record.line.c_str());
    // Called with the lock held, so a sink must not log or call setSink or setEcho: the mutex is
    // not recursive.
    if (sinkRef()) sinkRef()(record);
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(logMutex());
    Sink previous = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return previous;
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(logMutex());
    echoRef() = echo;
}

}  // namespace engine
