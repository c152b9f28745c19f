#pragma once
// Game log lines that can be switched off as a whole (release builds keep them quiet).
// Each call writes one engine log line "tag>>>>msg" while isLog is set.
//
// Which of the three game code logs through (all end as one engine::Log line):
//   LogUtil      trace of the game's dealings with SDKs and the server (ad loads, analytics
//                events, login steps): chatter that isLog may silence;
//   DebugUtil    problems in the scene a play or framework component was given (a missing skin,
//                picture or part, a call in the wrong state), always written;
//   engine::Log  failures of data and I/O in domain and app code (stored values, tables, files,
//                network answers), always written, and everything below the game.
// None of them is given a secret: name the key or the record, never its value.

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
