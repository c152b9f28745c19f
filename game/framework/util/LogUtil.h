#pragma once
// Game log lines that can be switched off as a whole (release builds keep them quiet).
// Each call writes one engine log line "tag>>>>msg" while isLog is set.

#include <cstddef>
#include <string_view>

class LogUtil {
public:
    static inline bool isLog = true;

    static void Log(std::string_view tag, std::string_view msg);
    static void Warn(std::string_view tag, std::string_view msg);
    static void Error(std::string_view tag, std::string_view msg);
    static void setLogDebug(bool on);

    // A long text as consecutive lines of kPieceLength characters (UTF-8 code points, never a
    // split character) through Log, the shorter remainder last. An empty text is one empty line.
    static void eLength(std::string_view tag, std::string_view msg);
    static constexpr std::size_t kPieceLength = 300;
};
