#pragma once
// Log lines that are always written, whatever LogUtil::isLog says (asset and start-up problems).
// Each call writes one engine log line "tag>>>>msg".

#include <string_view>

class DebugUtil {
public:
    static void Log(std::string_view tag, std::string_view msg);
    static void LogWarn(std::string_view tag, std::string_view msg);
    static void LogError(std::string_view tag, std::string_view msg);
};
