/*
 * Keeps named settings in the engine's store, a switch as text and a volume as a number. ReadBool
 * first checks that the key exists, then sends the text through ParseBool, and either failure ends
 * in the caller's fallback. Nothing is cached here, so each read asks the store again.
 */
#include "game/framework/audio/AudioPrefs.h"

#include <cctype>
#include <string>

#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "game/framework/util/DebugUtil.h"

namespace {
constexpr std::string_view kTag = "AudioPrefs";

// Only a is lowered, so b must already be lower case: "TRUE" matches "true", but nothing would
// match "True" as b.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}
}  // namespace

// Returns false and leaves out untouched when the text is neither word: " True " gives true, "1"
// is refused.
bool AudioPrefs::ParseBool(std::string_view text, bool& out) {
    text = trim(text);
    if (sameLetters(text, "true")) {
        out = true;
        return true;
    }
    if (sameLetters(text, "false")) {
        out = false;
        return true;
    }
    return false;
}

bool AudioPrefs::ReadBool(engine::Engine& engine, std::string_view key, bool fallback) {
    engine::Prefs& prefs = engine.prefs();
    // A missing key is normal and returns here silently; only a present but unreadable text earns
    // the warning below.
    if (!prefs.hasKey(key)) return fallback;
    std::string text = prefs.getString(key, fallback ? "true" : "false");
    bool value = fallback;
    if (!ParseBool(text, value)) {
        DebugUtil::LogWarn(kTag, "\"" + std::string(key) + "\" holds \"" + text + "\", not true/false; using " +
                                     (fallback ? "true" : "false"));
        return fallback;
    }
    return value;
}

void AudioPrefs::WriteBool(engine::Engine& engine, std::string_view key, bool value) {
    if (!engine.prefs().setString(key, value ? "true" : "false"))
        DebugUtil::LogError(kTag, "could not store \"" + std::string(key) + "\"");
}

float AudioPrefs::ReadFloat(engine::Engine& engine, std::string_view key, float fallback) {
    return static_cast<float>(engine.prefs().getFloat(key, fallback));
}

void AudioPrefs::WriteFloat(engine::Engine& engine, std::string_view key, float value) {
    if (!engine.prefs().setFloat(key, value)) DebugUtil::LogError(kTag, "could not store \"" + std::string(key) + "\"");
}
