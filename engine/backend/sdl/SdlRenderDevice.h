#pragma once
// What an SDL_Renderer draws into, owned together: the runtime, the window or off-screen
// surface, and the renderer. Backends and every texture made by the renderer share it, so a
// texture that outlives its backend is still freed before the renderer and SDL go away.

#include <memory>

#include "engine/backend/sdl/SdlRuntime.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class SdlRenderDevice {
public:
    explicit SdlRenderDevice(unsigned runtimeFeatures) : runtime_(runtimeFeatures) {}
    ~SdlRenderDevice();
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    SdlRuntime& runtime() { return runtime_; }

    // Set once by the backend that builds the device; destroyed in reverse order.
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

private:
    SdlRuntime runtime_;
};

}  // namespace engine
