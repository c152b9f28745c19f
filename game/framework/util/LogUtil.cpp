#include "game/framework/util/LogUtil.h"

#include "engine/core/Log.h"
#include "game/framework/util/Singletons.h"

namespace {
void restoreDefault() { LogUtil::isLog = true; }

// Length of the UTF-8 sequence that starts with this byte; stray continuation bytes count as one
// character so malformed text still advances.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

void LogUtil::Log(std::string_view tag, std::string_view msg) {
    if (isLog) engine::Log::info(tag, msg);
}

void LogUtil::Warn(std::string_view tag, std::string_view msg) {
    if (isLog) engine::Log::warn(tag, msg);
}

void LogUtil::Error(std::string_view tag, std::string_view msg) {
    if (isLog) engine::Log::error(tag, msg);
}

void LogUtil::setLogDebug(bool on) {
    // A test that switches logging off gets it back on with Singletons::resetAll().
    Singletons::registerReset(&restoreDefault);
    isLog = on;
}

void LogUtil::eLength(std::string_view tag, std::string_view msg) {
    if (msg.empty()) {
        Log(tag, msg);
        return;
    }
    std::size_t begin = 0;
    while (begin < msg.size()) {
        std::size_t end = begin;
        for (std::size_t chars = 0; chars < kPieceLength && end < msg.size(); ++chars)
            end += sequenceLength(static_cast<unsigned char>(msg[end]));
        if (end > msg.size()) end = msg.size();  // truncated last sequence
        Log(tag, msg.substr(begin, end - begin));
        begin = end;
    }
}
