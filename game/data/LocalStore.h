#pragma once
// The game's view of the engine's persistent preferences (the current engine's prefs()).
//
// A key holds one value of one kind: 32-bit int, 32-bit float or string. Reading an absent key,
// or one that holds another kind, gives the reader's default; reading never writes. Every write
// is durable when it returns true; a false return has been logged and the value is not stored.
//
// Booleans kept as text are written "True"/"False" and read without regard to case, so the
// defaults "true"/"false" read as well; any other text reads as the default and is logged.

#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

class LocalStore {
public:
    static engine::Prefs& prefs();

    static int getInt(std::string_view key, int fallback = 0);
    static float getFloat(std::string_view key, float fallback = 0.f);
    static std::string getString(std::string_view key, std::string_view fallback = {});
    static bool getBoolText(std::string_view key, bool fallback);

    static bool setInt(std::string_view key, int value);
    static bool setFloat(std::string_view key, float value);
    static bool setString(std::string_view key, std::string_view value);
    static bool setBoolText(std::string_view key, bool value);

    static bool hasKey(std::string_view key);
    static bool deleteKey(std::string_view key);
    // The account reset: every key goes.
    static bool deleteAll();
};
