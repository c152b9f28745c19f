#include "engine/backend/sdl/SdlTexture.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> nextSerial{1};
}

SdlTexture::SdlTexture(std::shared_ptr<SdlRenderDevice> device, SDL_Texture* handle, int w, int h, Coverage coverage)
    : Texture(w, h), device_(std::move(device)), handle_(handle), coverage_(coverage), serial_(nextSerial++) {}

SdlTexture::~SdlTexture() {
    for (SDL_Texture* m : mirrored_)
        if (m) SDL_DestroyTexture(m);
    if (handle_) SDL_DestroyTexture(handle_);
}

SDL_Texture* SdlTexture::mirrored(int flip) const {
    if (!handle_ || flip < 1 || flip > 3 || !device_->renderer) return nullptr;
    const int slot = flip - 1;
    if (mirrored_[slot] || mirrorFailed_[slot]) return mirrored_[slot];
    SDL_Renderer* r = device_->renderer;
    SDL_Texture* m = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width(), height());
    if (!m) {
        mirrorFailed_[slot] = true;
        return nullptr;
    }
    // A one-to-one copy that replaces every pixel: the mirror holds exactly the picture's pixels.
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(handle_, &blend);
    SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(handle_, 255, 255, 255);
    SDL_SetTextureAlphaMod(handle_, 255);
    bool ok = SDL_SetRenderTarget(r, m) == 0;
    if (ok) {
        SDL_RenderSetClipRect(r, nullptr);
        ok = SDL_RenderCopyEx(r, handle_, nullptr, nullptr, 0, nullptr, SDL_RendererFlip(flip)) == 0;
        SDL_RenderFlush(r);
    }
    SDL_SetRenderTarget(r, previous);
    SDL_SetTextureBlendMode(handle_, blend);
    if (!ok) {
        SDL_DestroyTexture(m);
        mirrorFailed_[slot] = true;
        return nullptr;
    }
    SDL_SetTextureBlendMode(m, blend);
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(handle_, &scale);
    SDL_SetTextureScaleMode(m, scale);
    mirrored_[slot] = m;
    return m;
}

}  // namespace engine
