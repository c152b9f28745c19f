#pragma once
// Error policy of the engine:
//  - programmer errors (calling an API in a state it forbids) assert with a hint in debug builds;
//  - bad data (a skin, a table, a missing resource) is logged with its context and a safe value
//    is returned;
//  - I/O, HTTP and decryption return a result the caller must look at ([[nodiscard]]).
// Every log call writes exactly one line: "<tag>>>>><text>" at its level.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
    LogLevel level;
    std::string line;  // the whole line as written
};

class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void info(std::string_view tag, std::string_view text) { write(LogLevel::Info, tag, text); }
    static void warn(std::string_view tag, std::string_view text) { write(LogLevel::Warning, tag, text); }
    static void error(std::string_view tag, std::string_view text) { write(LogLevel::Error, tag, text); }
    static void write(LogLevel level, std::string_view tag, std::string_view text);

    // Replaces the sink (default: stderr). Returns the previous one so tests can restore it.
    static Sink setSink(Sink sink);
    // When false, lines go only to the sink, not to stderr (tests keep their output quiet).
    static void setEcho(bool echo);

    static std::string format(std::string_view tag, std::string_view text);
};

}  // namespace engine
