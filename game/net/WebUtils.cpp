#include "game/net/WebUtils.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"

namespace WebUtils {

std::string CachePath(const std::string& url, const std::string& suffix) {
    engine::Engine* e = engine::Engine::current();
    const std::filesystem::path dir = std::filesystem::path(e ? e->dataDir() : ".") / "download";
    return (dir / (std::to_string(std::hash<std::string>{}(url)) + suffix)).string();
}

void LoadFile(const std::string& url, const std::string& suffix, Progress progress, Done done) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return;
    const std::string path = CachePath(url, suffix);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    e->http().downloadToFile(
        url, path,
        [progress](std::uint64_t received, std::uint64_t total) {
            if (progress && total > 0) progress(static_cast<float>(static_cast<double>(received) / double(total)));
        },
        [path, url, progress, done](engine::HttpResponse r) {
            if (!r.ok()) {
                engine::Log::error("WebUtils", "download failed: " + url + " (" + std::to_string(r.status) + " " +
                                                   r.error + ")");
                return;
            }
            if (progress) progress(1.f);
            if (done) done(path);
        });
}

}  // namespace WebUtils
