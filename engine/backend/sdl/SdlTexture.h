#pragma once
// A texture in an SDL_Renderer. The handle may be null (an empty picture, or the renderer
// refused it): the texture keeps its size and draws nothing.

#include <memory>

#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/render/Texture.h"

struct SDL_Texture;

namespace engine {

class SdlTexture final : public Texture {
public:
    SdlTexture(std::shared_ptr<SdlRenderDevice> device, SDL_Texture* handle, int w, int h)
        : Texture(w, h), device_(std::move(device)), handle_(handle) {}
    ~SdlTexture() override;
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;

    SDL_Texture* handle() const { return handle_; }
    const SdlRenderDevice* device() const { return device_.get(); }

private:
    std::shared_ptr<SdlRenderDevice> device_;
    SDL_Texture* handle_;
};

}  // namespace engine
