/*
 * Wraps an SDL texture as an engine picture of one of two kinds: given a finished handle, or given
 * a decoder that makes the handle on first use. For the second kind, handle() stamps the device's
 * current frame, then decodes, uploads and reports to the device through holding(). release()
 * drops those pixels, and the next handle() decodes them again, while size, serial and coverage
 * stay as they were. Mirrored copies are made from the handle on request and destroyed together
 * with it.
 */
#include "engine/backend/sdl/SdlTexture.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Counts from 1, so the 0 that a queued draw starts with matches no texture.
std::atomic<uint64_t> nextSerial{1};
}

SdlTexture::SdlTexture(std::shared_ptr<SdlRenderDevice> device, SDL_Texture* handle, int w, int h, Coverage coverage)
    : Texture(w, h), device_(std::move(device)), handle_(handle), coverage_(coverage), serial_(nextSerial++) {}

SdlTexture::SdlTexture(std::shared_ptr<SdlRenderDevice> device, int w, int h, Decoder decode)
    : Texture(w, h), device_(std::move(device)), handle_(nullptr), coverage_(Coverage::Mixed),
      serial_(nextSerial++), decode_(std::move(decode)) {}

SdlTexture::~SdlTexture() { destroyHandles(); }

// released() is sent just when a decoded handle existed, which pairs it with holding(). The
// failure flags survive, so what failed once is not tried again.
void SdlTexture::destroyHandles() const {
    for (SDL_Texture*& m : mirrored_) {
        if (m) SDL_DestroyTexture(m);
        m = nullptr;
    }
    if (handle_) {
        SDL_DestroyTexture(handle_);
        if (decode_) device_->released(this);
    }
    handle_ = nullptr;
}

// The caller owns the result. On failure it is null and coverage stays Mixed.
SDL_Texture* SdlTexture::upload(SDL_Renderer* renderer, const Image& image, Coverage& coverage) {
    coverage = Coverage::Mixed;
    // On the software renderer a streaming texture is its surface itself, and locking it hands
    // out those pixels: turned copies read them there, at no cost in memory.
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                       software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, image.width,
                                       image.height);
    if (!t) {
        Log::warn("Render", "cannot make a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                " texture: " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    bool allOpaque = true, noneVisible = true;
    // Reads each pixel's alpha byte (3, 7, 11...) and stops once neither answer can hold: alphas
    // 255 then 128 clear noneVisible, then allOpaque, giving Mixed after two pixels.
    for (std::size_t i = 3; i < image.rgba.size() && (allOpaque || noneVisible); i += 4) {
        allOpaque = allOpaque && image.rgba[i] == 255;
        noneVisible = noneVisible && image.rgba[i] == 0;
    }
    coverage = allOpaque ? Coverage::Opaque : noneVisible ? Coverage::Invisible : Coverage::Mixed;
    return t;
}

SDL_Texture* SdlTexture::handle() const {
    if (!decode_) return handle_;
    lastUsed_ = device_->frame();
    // A failed decode is final, so a bad picture is not decoded again on every draw. A missing
    // renderer sets no flag, so a later call can still succeed.
    if (handle_ || decodeFailed_ || !device_->renderer) return handle_;
    Image image;
    if (!decode_(image)) {
        decodeFailed_ = true;
        return nullptr;
    }
    if (image.width != width() || image.height != height()) {
        Log::warn("Render", "\"" + name() + "\" decoded at " + std::to_string(image.width) + "x" +
                                std::to_string(image.height) + ", not the " + std::to_string(width()) + "x" +
                                std::to_string(height()) + " its file names; it is not drawn");
        decodeFailed_ = true;
        return nullptr;
    }
    Coverage coverage = Coverage::Mixed;
    handle_ = upload(device_->renderer, image, coverage);
    if (!handle_) {
        decodeFailed_ = true;
        return nullptr;
    }
    // Kept from the first decode: the same file gives the same pixels.
    if (!decodedOnce_) coverage_ = coverage;
    decodedOnce_ = true;
    device_->holding(this);
    return handle_;
}

// Stays true after release(), when the handle is null but can be decoded again.
bool SdlTexture::drawable() const {
    if (!decode_) return handle_ != nullptr;
    if (!decodedOnce_ && !decodeFailed_) handle();
    return decodedOnce_ && !decodeFailed_;
}

// Asks decodedOnce_ rather than handle_, so a released picture answers without a new decode.
SdlTexture::Coverage SdlTexture::coverage() const {
    if (decode_ && !decodedOnce_) handle();
    return coverage_;
}

// A picture without a decoder keeps its handle, since nothing here could make it again.
void SdlTexture::release() const {
    if (decode_) destroyHandles();
}

bool SdlTexture::copyInto(SDL_Renderer* r, SDL_Texture* from, const SDL_Rect* src, SDL_Texture* to, int flip) {
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(from, &blend);
    // Without blending the source's alpha is written as it is, instead of being mixed with what
    // the target held.
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(from, 255, 255, 255);
    SDL_SetTextureAlphaMod(from, 255);
    bool ok = SDL_SetRenderTarget(r, to) == 0;
    if (ok) {
        SDL_RenderSetClipRect(r, nullptr);
        // The plain copy where nothing is mirrored: the software renderer's turned path scales
        // its own way.
        ok = (flip == SDL_FLIP_NONE ? SDL_RenderCopy(r, from, src, nullptr)
                                    : SDL_RenderCopyEx(r, from, src, nullptr, 0, nullptr, SDL_RendererFlip(flip))) == 0;
        SDL_RenderFlush(r);
    }
    SDL_SetRenderTarget(r, previous);
    SDL_SetTextureBlendMode(from, blend);
    if (ok) SDL_SetTextureBlendMode(to, blend);
    return ok;
}

// Flips 1, 2 and 3 (horizontal, vertical, both) use slots 0, 1 and 2; flip 0 gets null. The copy
// stays owned by this texture.
SDL_Texture* SdlTexture::mirrored(int flip) const {
    if (flip < 1 || flip > 3 || !device_->renderer) return nullptr;
    const int slot = flip - 1;
    // Drawing the mirror uses the picture: both stay while it is drawn.
    if (mirrored_[slot]) lastUsed_ = device_->frame();
    if (mirrored_[slot] || mirrorFailed_[slot]) return mirrored_[slot];
    if (!handle()) return nullptr;
    SDL_Renderer* r = device_->renderer;
    SDL_Texture* m = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width(), height());
    if (!m) {
        mirrorFailed_[slot] = true;
        return nullptr;
    }
    // A one-to-one copy that replaces every pixel: the mirror holds exactly the picture's pixels.
    const bool ok = copyInto(r, handle_, nullptr, m, flip);
    if (!ok) {
        SDL_DestroyTexture(m);
        mirrorFailed_[slot] = true;
        return nullptr;
    }
    // The mirror takes the picture's scale mode, so both look alike when drawn scaled; copyInto
    // already passed on the blend mode.
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(handle_, &scale);
    SDL_SetTextureScaleMode(m, scale);
    mirrored_[slot] = m;
    return m;
}

}  // namespace engine
