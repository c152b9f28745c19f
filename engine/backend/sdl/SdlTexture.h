#pragma once
// A texture in an SDL_Renderer. The handle may be null (an empty picture, or the renderer
// refused it): the texture keeps its size and draws nothing.
//
// What the pixels were when uploaded (every pixel opaque, or none visible) lets the renderer
// skip what cannot show and what a later picture hides. Mirrored copies are made on first use
// where a mirrored copy costs more than a plain one (the software renderer).

#include <memory>

#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/render/Texture.h"

struct SDL_Texture;

namespace engine {

class SdlTexture final : public Texture {
public:
    enum class Coverage { Mixed, Opaque, Invisible };

    SdlTexture(std::shared_ptr<SdlRenderDevice> device, SDL_Texture* handle, int w, int h,
               Coverage coverage = Coverage::Mixed);
    ~SdlTexture() override;
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;

    SDL_Texture* handle() const { return handle_; }
    const SdlRenderDevice* device() const { return device_.get(); }
    Coverage coverage() const { return coverage_; }
    // Unique for the process: draw records name textures by this, never by an address.
    uint64_t serial() const { return serial_; }
    // The picture mirrored (SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL or both), made on first use;
    // null when the renderer cannot make one (the caller then flips while drawing).
    SDL_Texture* mirrored(int flip) const;

private:
    std::shared_ptr<SdlRenderDevice> device_;
    SDL_Texture* handle_;
    Coverage coverage_;
    uint64_t serial_;
    mutable SDL_Texture* mirrored_[3] = {nullptr, nullptr, nullptr};
    mutable bool mirrorFailed_[3] = {false, false, false};
};

}  // namespace engine
