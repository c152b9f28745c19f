/*
 * Settles where the update package comes from, then has the engine's HTTP service write it to one
 * fixed file. The outcome arrives through callbacks that hold their own copies of the paths, since
 * LoadFile has returned by then.
 */
#include "game/net/WebUtils.h"

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "game/framework/util/PathTools.h"

namespace WebUtils {

std::string PackagePath() {
    engine::Engine* e = engine::Engine::current();
    return (e ? e->dataDir() : std::string(".")) + "/mkt.apk";
}

void LoadFile(const std::string& url, const std::string& suffix, Progress progress, Done done, bool isweb) {
    engine::Engine* e = engine::Engine::current();
    // Without an engine neither callback runs.
    if (!e) return;
    std::string source = url;
    if (!isweb) {
        // With an error_code, exists gives false instead of throwing, so a failed check keeps the
        // URL.
        std::error_code ec;
        if (std::filesystem::exists(PathTools::GetSavePath(url + suffix), ec)) source = PathTools::GetLoadPath(url + suffix);
    }
    const std::string target = PackagePath();
    // rfind from position 0 is a prefix test; "http" matches https as well.
    if (source.rfind("http", 0) != 0) {
        if (source.rfind("file://", 0) != 0) {
            engine::Log::error("WebUtils", "download error: not a URL the game can load  url:" + source);
            return;
        }
        if (progress) progress(1.f);
        if (done) done(target);
        return;
    }
    e->http().downloadToFile(
        source, target,
        [progress](std::uint64_t received, std::uint64_t total) {
            // A total of 0 would divide by zero, so it is skipped; 512 of 2048 bytes reports 0.25.
            if (progress && total > 0) progress(static_cast<float>(static_cast<double>(received) / double(total)));
        },
        [source, target, progress, done](engine::HttpResponse r) {
            // Progress reaches 1 on failure too; only done means success.
            if (progress) progress(1.f);
            if (r.status != 200 || !r.error.empty()) {
                engine::Log::error("WebUtils", "download error: " + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error) +
                                                   "  url:" + source);
                return;
            }
            if (done) done(target);
        });
}

}  // namespace WebUtils
