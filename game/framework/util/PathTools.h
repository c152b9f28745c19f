#pragma once
// Where downloaded and shipped files live, and how a URL maps to a cache file.
//
// The locations follow the running engine (Engine::current()): on the desktop the app data and
// streaming-assets folders are the engine's asset folder and the persistent data folder is the
// engine's data folder. They are functions, not fields, because tests switch engines.
//
// A URL's cache file is <persistentPath>/<suffix>/<hash>.<suffix>, hash = 32-bit FNV-1a of the
// whole URL in decimal, so the same URL always maps to the same file on every run. The suffix
// is cut down to letters and digits before it names a folder or an extension, so a URL such
// as "x.png/../../etc" cannot place a file outside persistentPath.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PathTools {
public:
    // Known file kinds, in the order GetSuffix tries them.
    static inline const std::vector<std::string> sufTypes = {"png", "jpg", "apk", "mp3", "ogg", "txt", "json"};
    static inline const std::string platName = "Android";

    static std::string dataPath();        // "jar:file://" + app data path + "!/assets/"
    static std::string StreamPath();      // streaming-assets path + "/Cache"
    static std::string persistentPath();  // persistent data path + "/Download"

    // The text after the last "."; the first known kind it contains ("png?v=2" gives "png"),
    // else that text itself.
    static std::string GetSuffix(std::string_view url);
    // The cache file for a URL; its folder is made when missing.
    static std::string GetSavePath(std::string_view url);
    static std::string GetLoadPath(std::string_view url);  // "file:///" + GetSavePath(url)
    // The base name of the file a URL names: ".../icons/coin.png" gives "coin".
    static std::string GetFileName(std::string_view url);
    // Makes the folder (and its parents) when missing; failures are logged.
    static void CreatePath(const std::string& path);
    // Build output folder for a build target: 5 and 13 are Android, 9 is iOS; others have none.
    static std::string GetAssetOutPath(int target);

    // Stable 32-bit FNV-1a of the bytes.
    static uint32_t StableHash(std::string_view text);
    // Only ASCII letters and digits survive; "unknown" when nothing does.
    static std::string SafeSuffix(std::string_view suffix);
};
