#include "engine/backend/Backend.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace engine {

std::unique_ptr<Backend> makeBackend(const EngineConfig& config) {
    if (config.backend == BackendKind::Sdl) {
        if (auto sdl = SdlBackend::create(config)) return sdl;
        // A machine without a display still runs the game, just without a window.
        Log::warn("Backend", "no window available; running headless");
    }
    return std::make_unique<HeadlessBackend>(config);
}

}  // namespace engine
