#pragma once
// The sound switches and volume as the local store keeps them: switches as the texts "true" /
// "false" (read in any letter case, so values written by other parts of the game read the same),
// the volume as a float. A key never written reads as the fallback; a stored text that is no
// bool reads as the fallback with a warning naming key and text. A failed write is logged.

#include <string_view>

namespace engine {
class Engine;
}

class AudioPrefs {
public:
    static bool ReadBool(engine::Engine& engine, std::string_view key, bool fallback);
    static void WriteBool(engine::Engine& engine, std::string_view key, bool value);
    static float ReadFloat(engine::Engine& engine, std::string_view key, float fallback);
    static void WriteFloat(engine::Engine& engine, std::string_view key, float value);

    static bool ParseBool(std::string_view text, bool& out);
};
