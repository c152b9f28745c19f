// The engine's stores and clients that are plain classes, wrapped as services so that they are
// made on first use and driven by the frame loop.
#include <chrono>

#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "engine/store/Prefs.h"

namespace engine {
namespace {

class PrefsService final : public EngineService {
public:
    explicit PrefsService(Engine& e) : prefs(std::filesystem::path(e.dataDir()) / "prefs.db") {}
    Prefs prefs;
};

Http::Config httpConfig(Engine& e) {
    Http::Config c;
    c.connectTimeout = std::chrono::milliseconds(e.settings().get(kHttpConnectTimeoutMs));
    c.totalTimeout = std::chrono::milliseconds(e.settings().get(kHttpTotalTimeoutMs));
    c.maxBodyBytes = static_cast<std::uint64_t>(e.settings().get(kHttpMaxBodyBytes));
    c.maxDownloadBytes = static_cast<std::uint64_t>(e.settings().get(kHttpMaxDownloadBytes));
    return c;
}

class HttpService final : public EngineService {
public:
    explicit HttpService(Engine& e) : http(httpConfig(e)) {}
    // Completions run at the start of the frame in which they are noticed, before any update.
    void beginFrame(double) override { http.poll(); }
    Http http;
};

}  // namespace

std::span<const SettingDef> engineSettings() {
    static const SettingDef defs[] = {kHttpConnectTimeoutMs, kHttpTotalTimeoutMs, kHttpMaxBodyBytes, kHttpMaxDownloadBytes};
    return defs;
}

Prefs& Engine::prefs() { return service<PrefsService>().prefs; }
Http& Engine::http() { return service<HttpService>().http; }

}  // namespace engine
