/*
 * Builds the names of download folders and files as plain strings on top of the running engine's
 * two directories. GetSavePath ties the helpers together: it takes the suffix from the URL, cleans
 * it, makes the folder and names the file by the URL's hash. The directories are asked for on each
 * call, so an engine must be current whenever a path under them is built.
 */
#include "game/framework/util/PathTools.h"

#include <cassert>
#include <filesystem>
#include <system_error>

#include "engine/loop/Engine.h"
#include "game/framework/util/DebugUtil.h"

namespace {
engine::Engine& currentEngine() {
    engine::Engine* e = engine::Engine::current();
    assert(e && "PathTools needs a running engine (engine::Engine::current())");
    return *e;
}

// On the desktop both the app data folder and the streaming assets are the asset folder.
std::string appDataPath() { return currentEngine().assetDir(); }
std::string streamingAssetsPath() { return currentEngine().assetDir(); }
std::string persistentDataPath() { return currentEngine().dataDir(); }
}  // namespace

std::string PathTools::dataPath() { return "jar:file://" + appDataPath() + "!/assets/"; }

std::string PathTools::StreamPath() { return streamingAssetsPath() + "/Cache"; }

std::string PathTools::persistentPath() { return persistentDataPath() + "/Download"; }

std::string PathTools::GetSuffix(std::string_view url) {
    std::size_t dot = url.rfind('.');
    std::string_view part = dot == std::string_view::npos ? url : url.substr(dot + 1);
    // The first kind in list order wins, wherever it stands in the text. A URL without an
    // extension can leave odd text: "a.b/file" gives "b/file", which SafeSuffix turns into
    // "bfile".
    for (auto& type : sufTypes)
        if (part.find(type) != std::string_view::npos) return type;
    return std::string(part);
}

std::string PathTools::SafeSuffix(std::string_view suffix) {
    std::string out;
    for (char c : suffix)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    return out.empty() ? "unknown" : out;
}

uint32_t PathTools::StableHash(std::string_view text) {
    uint32_t h = 2166136261u;
    // Reading the bytes as unsigned keeps values above 127 the same on every platform, and the
    // multiplication wraps modulo 2^32. Changing any step gives known URLs new file names, so
    // files already cached are no longer found.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string PathTools::GetSavePath(std::string_view url) {
    std::string suffix = SafeSuffix(GetSuffix(url));
    std::string dir = persistentPath() + "/" + suffix;
    // Made before the path is returned, so the caller can write there at once. A failure is only
    // logged; the path comes back all the same.
    CreatePath(dir);
    return dir + "/" + std::to_string(StableHash(url)) + "." + suffix;
}

std::string PathTools::GetLoadPath(std::string_view url) { return "file:///" + GetSavePath(url); }

std::string PathTools::GetFileName(std::string_view url) {
    // The part before the last ".", from its last "/" on. Without a "." the whole URL stands in.
    std::size_t dot = url.rfind('.');
    std::string_view stem = url.substr(0, dot);
    // Cuts at an earlier dot first and at the slash after it: "a.b/icons/coin.png" shrinks to
    // "a.b/icons/coin", then "b/icons/coin", then "coin".
    if (std::size_t before = stem.rfind('.'); before != std::string_view::npos) stem = stem.substr(before + 1);
    if (std::size_t slash = stem.rfind('/'); slash != std::string_view::npos) stem = stem.substr(slash + 1);
    return std::string(stem);
}

void PathTools::CreatePath(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return;
    // Overwrites the error that the test above may have left for a missing folder, so the warning
    // speaks of this call alone.
    std::filesystem::create_directories(path, ec);
    if (ec) DebugUtil::LogWarn("PathTools", "cannot create folder \"" + path + "\": " + ec.message());
}

std::string PathTools::GetAssetOutPath(int target) {
    switch (target) {
    case 5:
    case 13: return StreamPath() + "/Android/";
    case 9: return StreamPath() + "/IOS/";
    default: return "";
    }
}
