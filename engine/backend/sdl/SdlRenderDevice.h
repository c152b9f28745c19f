#pragma once
// What an SDL_Renderer draws into, owned together: the runtime, the window or off-screen
// surface, and the renderer. Backends and every texture made by the renderer share it, so a
// texture that outlives its backend is still freed before the renderer and SDL go away.
//
// It also counts the frames drawn and keeps the list of decoded pictures that could be decoded
// again, so that those not drawn for keepFrames() frames give their pixels back.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/sdl/SdlRuntime.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class SdlTexture;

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

    uint64_t frame() const { return frame_; }
    // After each presented frame: pictures undrawn for longer than keepFrames() are released.
    void frameDone();
    uint64_t keepFrames() const { return keepFrames_; }
    void setKeepFrames(uint64_t frames) { keepFrames_ = frames; }
    // Deferred textures report when they take and give back their pixels.
    void holding(const SdlTexture* texture);
    void released(const SdlTexture* texture);
    std::size_t residentDeferred() const { return resident_.size(); }

private:
    SdlRuntime runtime_;
    uint64_t frame_ = 0;
    // Two seconds at 60 frames a second: longer than a dialog's closing animation, short enough
    // that a closed dialog's or shop's art is gone before the next scene's has all come in (at
    // five seconds both were held at once and set the peak of memory).
    uint64_t keepFrames_ = 120;
    std::vector<const SdlTexture*> resident_;
};

}  // namespace engine
